// QEL.log: stamped lines collected in a buffer, written at flushes, rolled
// over to QEL_First.log / QEL_Prev.log past [Log] MaxSizeKb.
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <ctime>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "engine/console.h"
#include "engine/device_hooks.h"
#include "engine/host_ui.h"
#include "engine/log.h"
#include "engine/start.h"
#include "engine/task.h"
#include "engine/text.h"
#include "engine/trace.h"
#include "platform/debug.h"
#include "platform/error.h"
#include "platform/path.h"
#include "platform/text.h"
#include "settings/settings.h"

std::thread::id engine_thread_id();

namespace {

constexpr std::size_t kBufChars = 65536;
// An idle engine writes its buffer at most this often: the file stays
// current for whoever reads it, a busy line still writes in large pieces.
constexpr std::chrono::milliseconds kIdleFlushEvery{250};

struct LogState {
  // Recursive because functions that hold it call others that take it: log_error keeps it through
  // log_write_utf8 and log_flush_all.
  std::recursive_mutex lock;
  std::FILE* file = nullptr;
  std::unique_ptr<char16_t[]> buf;   // kBufChars, not zeroed: a page is used when reached
  std::size_t used = 0;
  bool atLineStart = true;
  bool stamp = true;
  // Chooses the name for the kept file: the first rollover goes to QEL_First.log, later ones
  // replace QEL_Prev.log. Reopening the log does not set it again.
  bool firstRollover = true;
  // Only until the first successful opening may log_open delete an existing QEL.log; later
  // openings append to it.
  bool firstOpening = true;
  bool unicode = true;
  bool buffering = true;
  long threshold = 0;
  std::string dir, logPath, prevPath, firstPath;
  int reports = 0;
  bool writeFailing = false;   // the last write failed and has been reported
  int errors = 0;
  std::chrono::steady_clock::time_point lastFlush{};
};

LogState& S() {
  // Built on first use, so code that logs during static initialisation finds it ready.
  static LogState s;
  return s;
}

void log_report(const std::string& text) {
  // At most four boxes are shown; further reports are dropped until close_locked resets the count.
  if (++S().reports > 4) return;
  message_box(text, 0x10);
}

// A write that failed (a full disk, the file-size limit) is reported once,
// until a write succeeds again: on standard error, which needs no disk, on
// the console in the error colour, and in the log's own box where a window
// can show it (without one the box would only repeat standard error).
void write_failed(std::size_t written, std::size_t wanted, int err) {
  LogState& s = S();
  if (s.writeFailing) return;
  // Set before any output below, so a failed write that this output might cause returns at once
  // instead of reporting again.
  s.writeFailing = true;
  std::string text = plat::Format("%s write=%d chars expected %d [raw_write]\r\nerrno=%d GLE=%s", s.logPath.c_str(),
                                  static_cast<int>(written), static_cast<int>(wanted), err,
                                  plat::WinErrorText(plat::ErrnoToWin(err)).c_str());
  std::string line = text;
  // Turns each line break into a blank, so the message stays one line on standard error and on the
  // console.
  for (std::size_t at; (at = line.find("\r\n")) != std::string::npos;) line.replace(at, 2, " ");
  std::fprintf(stderr, "QEL: %s\n", line.c_str());
  console().write_line(plat::Utf8ToU16(line), kAttrError);
  if (host_ui() || plat::MessageBoxHookInstalled()) log_report(text);
}

// An empty setting or one longer than 259 characters falls back to the current directory. The
// result ends in a separator, which form_paths relies on.
std::string log_dir() {
  std::string d = setting_string(setting_row::Log_Dir);
  if (d.empty() || d.size() > 259) d = ".\\";
  if (d.back() != '\\' && d.back() != '/') d += '\\';
  return plat::NormalizeSeparators(d);
}

// The directory must already end in a separator, because the file names are appended as they are.
void form_paths(const std::string& dir) {
  LogState& s = S();
  s.dir = dir;
  s.logPath = dir + "QEL.log";
  s.prevPath = dir + "QEL_Prev.log";
  s.firstPath = dir + "QEL_First.log";
}

void write_bom(std::FILE* f) {
  static const unsigned char bom[2] = {0xFF, 0xFE};
  std::fwrite(bom, 1, 2, f);
}

// Writes characters [from, to) of the buffer to the current file.
void raw_write(std::size_t from, std::size_t to) {
  LogState& s = S();
  if (!s.file || to <= from) return;
  std::size_t n = to - from;
  std::size_t written;
  if (s.unicode) {
    std::vector<unsigned char> bytes(n * 2);
    // Low byte first, to match the mark from write_bom: u'A' (0x0041) is stored as 41 00.
    for (std::size_t i = 0; i < n; ++i) {
      bytes[2 * i] = static_cast<unsigned char>(s.buf[from + i] & 0xFF);
      bytes[2 * i + 1] = static_cast<unsigned char>(s.buf[from + i] >> 8);
    }
    // With an element size of 2 the result counts characters, so it compares with n in both modes.
    written = std::fwrite(bytes.data(), 2, n, s.file);
  } else {
    std::string bytes(n, '?');
    for (std::size_t i = 0; i < n; ++i) {
      // The plain file takes one byte per character, so anything beyond ASCII becomes a question
      // mark.
      if (s.buf[from + i] > 127) s.buf[from + i] = u'?';
      bytes[i] = static_cast<char>(s.buf[from + i]);
    }
    written = std::fwrite(bytes.data(), 1, n, s.file);
  }
  if (written != n) write_failed(written, n, errno);
  else s.writeFailing = false;
  if (setting_bool(setting_row::Log_Commit)) std::fflush(s.file);
}

// Unbuffered: the log collects its own lines, and a write that fails must
// fail where the log can see it, not in a later flush of the stream.
std::FILE* open_log(const std::string& path, const char* how) {
  std::FILE* f = plat::OpenFileCreating(path, how, plat::kCallerDataFileMode);
  if (f) std::setvbuf(f, nullptr, _IONBF, 0);
  return f;
}

std::FILE* create_log(const std::string& path) {
  std::FILE* f = open_log(path, "wb");
  if (f && S().unicode) write_bom(f);
  return f;
}

// Needs an open file, which is closed before it is renamed. If the new log cannot be created, the
// paths move to the Windows directory for one more try; if that fails too, the file stays null and
// log_write drops its text from then on.
void roll_over() {
  LogState& s = S();
  std::fclose(s.file);
  s.file = nullptr;
  const std::string& keep = s.firstRollover ? s.firstPath : s.prevPath;
  s.firstRollover = false;
  std::remove(keep.c_str());
  std::rename(s.logPath.c_str(), keep.c_str());
  s.file = create_log(s.logPath);
  if (s.file) return;
  // Taken before getcwd, which could overwrite errno.
  std::string gle = plat::WinErrorText(plat::ErrnoToWin(errno));
  char cwd[4096] = "";
  if (!getcwd(cwd, sizeof cwd)) cwd[0] = 0;
  log_report(plat::Format("Cannot create \"%s\" [rollover], GLE=%s\r\nCurrent directory is \"%s\"\r\n"
                          "Log file will be written to your Windows directory\n",
                          s.logPath.c_str(), gle.c_str(), cwd));
  form_paths(plat::WindowsDir() + "/");
  s.file = create_log(s.logPath);
  if (!s.file)
    log_report(plat::Format("Unable to create %s, GLE=%s\r\nLogging disabled", s.logPath.c_str(),
                            plat::WinErrorText(plat::ErrnoToWin(errno)).c_str()));
}

// The caller holds the lock. The size is tested before writing, so a file may pass the threshold
// by up to one buffer and is rolled over at the next flush that finds a line end.
void flush_locked() {
  LogState& s = S();
  if (!s.file || s.used == 0) return;
  std::fseek(s.file, 0, SEEK_END);
  long size = std::ftell(s.file);
  if (size <= s.threshold) {
    raw_write(0, s.used);
  } else {
    // The old file is completed up to its first line end and the rest opens the new one: with
    // "ab\ncd\n" in the buffer the cut is 3, so "ab\n" stays and "cd\n" moves on.
    std::size_t cut = s.used;
    for (std::size_t i = 0; i < s.used; ++i)
      if (s.buf[i] == u'\n') {
        cut = i + 1;
        break;
      }
    raw_write(0, cut);
    // Without a line end in the buffer and in the middle of a line there is no rollover; it waits
    // for a later flush, so the line is not split between two files.
    if (s.atLineStart || cut < s.used) {
      roll_over();
      raw_write(cut, s.used);
    }
  }
  s.used = 0;
  s.lastFlush = std::chrono::steady_clock::now();
}

void append(char16_t c) {
  LogState& s = S();
  if (s.used >= kBufChars - 1) flush_locked();
  s.buf[s.used++] = c;
}

void append_ascii(const char* text) {
  for (; *text; ++text) append(static_cast<unsigned char>(*text));
}

void write_stamp() {
  LogState& s = S();
  // Flushes once more than 65494 characters are waiting. atLineStart is still set at this point,
  // so a rollover can happen here, between two lines, before the new stamp begins.
  if (s.used > kBufChars - 42) flush_locked();
  StampTime t = stamp_local_time();
  char buf[64];
  std::snprintf(buf, sizeof buf, "%02d%02d%02d %02d%02d%02d.%02d ", t.year % 100, t.month, t.day,
                t.hour, t.minute, t.second, t.hundredths);
  append_ascii(buf);
  // The current task belongs to the engine thread. A line from another thread gets the time only,
  // or it would name a task that did not write it.
  if (g_cur_task && std::this_thread::get_id() == engine_thread_id()) {
    std::string name = utf8(prog_stamp_name(g_cur_task->program).c_str());
    std::snprintf(buf, sizeof buf, "%s:%04lx[%d] ", name.c_str(),
                  static_cast<unsigned long>(g_cur_task->instrStart), g_cur_task->number);
    append_ascii(buf);
  }
}

void write_char(char16_t c) {
  LogState& s = S();
  // The stamp is written with the first character of a line, not after the previous line end, so
  // its time is that of the new line. An empty line gets one too.
  if (s.atLineStart && s.stamp) {
    write_stamp();
    s.atLineStart = false;
  }
  if (c == u'\n') {
    s.atLineStart = true;
    if (s.unicode) append(u'\r');
    append(u'\n');
    // Without buffering each finished line goes to the file at once, while part of a line still
    // waits.
    if (!s.buffering) flush_locked();
  } else if (c == 26) {
    // Character 26 is written visibly, since some Windows tools take it for the end of a text
    // file.
    append(u'^');
    append(u'Z');
  } else {
    append(c);
  }
}

void close_locked() {
  LogState& s = S();
  if (!s.file) return;
  // Must come before the file is closed and the buffer released, as it needs both.
  flush_locked();
  std::fclose(s.file);
  s.file = nullptr;
  s.buf.reset();
  s.used = 0;
  s.reports = 0;
  s.writeFailing = false;
}

}  // namespace

bool log_open() {
  LogState& s = S();
  std::lock_guard g(s.lock);
  // An earlier log is flushed and closed under its old paths and format before the settings below
  // replace them.
  close_locked();
  TraceSet set;
  bool override = false;
  trace_load_settings(set, override);
  // The null script set leaves the switches chosen by the script untouched; only the set from the
  // settings is renewed.
  trace_apply(nullptr, &set, override);
  form_paths(log_dir());
  // Rollover files kept from earlier are deleted at each opening.
  std::remove(s.prevPath.c_str());
  std::remove(s.firstPath.c_str());
  s.buffering = setting_bool(setting_row::Log_Buffer);
  s.unicode = setting_bool(setting_row::Log_Unicode);
  // The limit is held between 128 KB and 1000000 KB: a setting of 100 becomes 128, which gives a
  // threshold of 131072 bytes.
  s.threshold = std::clamp(setting_int(setting_row::Log_MaxSizeKb), 128, 1000000) * 1024L;
  s.buf.reset(new char16_t[kBufChars]);
  s.used = 0;
  if (s.firstOpening && !setting_bool(setting_row::Log_Append)) std::remove(s.logPath.c_str());
  s.file = open_log(s.logPath, "ab");
  if (!s.file) {
    log_report(plat::Format("Failed to create log file \"%s\" %s", s.logPath.c_str(),
                            plat::WinErrorText(plat::ErrnoToWin(errno)).c_str()));
    return false;
  }
  if (s.unicode) write_bom(s.file);
  s.atLineStart = true;
  s.firstOpening = false;
  return true;
}

void log_close() {
  std::lock_guard g(S().lock);
  close_locked();
}

bool log_is_open() { return S().file != nullptr; }
std::string log_file_path() { return S().logPath; }

void log_write(const char16_t* text) {
  LogState& s = S();
  std::lock_guard g(s.lock);
  if (!s.file) return;
  for (; *text; ++text) write_char(*text);
}

void log_write_utf8(const std::string& text) { log_write(plat::Utf8ToU16(text).c_str()); }

void log_printf(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string text = plat::PrintfV(fmt, ap);
  va_end(ap);
  log_write_utf8(text);
}

void log_flush() {
  std::lock_guard g(S().lock);
  flush_locked();
}

void log_flush_all() {
  std::lock_guard g(S().lock);
  flush_locked();
  if (S().file) std::fflush(S().file);
}

void log_flush_idle() {
  LogState& s = S();
  std::lock_guard g(s.lock);
  // lastFlush is set by each flush that wrote the buffer, whoever asked for it, so a full buffer
  // written 100 ms ago also postpones this one.
  if (s.used == 0 || std::chrono::steady_clock::now() - s.lastFlush < kIdleFlushEvery) return;
  log_flush_all();
}

void log_puts_flush(const char16_t* text) {
  std::lock_guard g(S().lock);
  log_write(text);
  log_flush_all();
}

void log_error(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string text = plat::PrintfV(fmt, ap);
  va_end(ap);
  // Held across all three steps, so no other thread's text gets between the error line and its
  // flush.
  std::lock_guard g(S().lock);
  log_write_utf8("@E " + text + "\n");
  log_flush_all();
  ++S().errors;
}

// Unlike an error, a warning is neither counted nor flushed at once.
void log_warning(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string text = plat::PrintfV(fmt, ap);
  va_end(ap);
  log_write_utf8("@W " + text + "\n");
}

int error_count() { return S().errors; }
void error_count_add() { ++S().errors; }

// Returns the former state so the caller can put it back.
bool log_set_stamp(bool on) {
  std::lock_guard g(S().lock);
  bool old = S().stamp;
  S().stamp = on;
  return old;
}

// Moves the current log to the given path and starts a new one. The return value tells only
// whether the rename worked, not whether the new log opened.
int log_save_as(const std::u16string& path16, bool deleteFirst) {
  LogState& s = S();
  std::lock_guard g(s.lock);
  std::string path = plat::NormalizeSeparators(utf8(path16.c_str()));
  if (deleteFirst) std::remove(path.c_str());
  flush_locked();
  // Closed here so the rename moves a finished file. close_locked below then finds no file and
  // returns at once.
  if (s.file) std::fclose(s.file);
  s.file = nullptr;
  // A rename onto an existing file fails as it does on Windows.
  bool ok = plat::RenameNoReplace(s.logPath, path);
  close_locked();
  // Reopens even when the rename failed. The full opening also reads the log and trace settings
  // again and deletes the kept rollover files.
  log_open();
  return ok ? 0 : -1;
}

// The log must open first, because the lines after it are dropped while no file is open.
bool LogOnPymStart() {
  if (!log_open()) return startup_error("Failed to initialize log file");
  log_printf("QEL loaded from %s\n", engine_module_path().c_str());
  log_write_utf8(build_banner());
  log_printf("\n");
  log_printf(running_as_service() ? "Running as service\n" : "Running as user application\n");
  device_layer_log();
  log_flush_all();
  return true;
}

void LogOnPymStop() { log_close(); }

StampTime stamp_local_time() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  std::tm tm{};
  localtime_r(&tv.tv_sec, &tm);
  // Microseconds are cut, not rounded, to hundredths: 357000 gives 35.
  return StampTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                   tm.tm_min,         tm.tm_sec,     static_cast<int>(tv.tv_usec / 10000)};
}

long bios_ticks() {
  StampTime t = stamp_local_time();
  long secs = t.hour * 3600L + t.minute * 60L + t.second;
  long ms = t.hundredths * 10L;
  return (secs * 182 + ms * 182 / 1000) / 10;
}
