// Script file handles: open, close, position, lines, buffers, sizes and
// region locks; the module's start and stop steps.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "bi_args.h"
#include "bi_file_table.h"
#include "dbf_lock.h"
#include "engine/builtins.h"
#include "engine/files.h"
#include "engine/runtime.h"
#include "engine/start.h"
#include "engine/task.h"
#include "platform/error.h"
#include "platform/fdio.h"
#include "platform/text.h"
#include "settings/settings.h"

// Gives scripts numbered file handles over POSIX descriptors. A call first passes its handle
// through file_checked, which admits only the owning task, and then works on the descriptor, whose
// own offset is the script's file position. Line, text and buffer transfers go to a worker thread
// when overlapped transfers are on, and the task gets its result later; otherwise they finish
// within the call. Handles and region locks sit in this shared pair of tables, which the start
// step sizes and the stop step clears after closing what is open.
FileTables g_files;

namespace {

constexpr int kBufBytes = 4096;

// Seeking by 0 moves nothing and returns the offset; no copy of the position is kept in the entry.
off_t position(const FileEntry& f) { return lseek(f.fd, 0, SEEK_CUR); }

std::string encoded(const FileEntry& f, const char16_t* text, bool lineEnd) {
  return file_text_bytes(f.unicode, position(f) == 0, text, lineEnd);
}

}  // namespace

// Sets flags only for the letters found, in whatever order they come. An unknown letter brings a
// warning and is skipped, but text without 'r' or 'w', the empty one included, is refused.
bool file_open_mode(const std::string& text, FileOpenMode* mode) {
  for (char ch : text) {
    switch (ch) {
      case 'r': mode->r = true; break;
      case 'w': mode->w = true; break;
      case 'c': mode->c = true; break;
      case 't': mode->t = true; break;
      case 's': mode->s = true; break;
      case 'u': mode->u = true; break;
      default: bi_warning("409 unknown mode '%c'", ch);
    }
  }
  if (mode->r || mode->w) return true;
  bi_error("Invalid mode argument, must include 'r' and/or 'w'");
  return false;
}

namespace {

void fil_open() {
  std::string name = bi_arg_utf8(0);
  FileOpenMode mode;
  if (!file_open_mode(bi_arg_ansi(1), &mode)) return bi_ret_int(-13);
  auto [r, w, c, t, s, u] = mode;
  // 'c' only adds creation to the access chosen here, so "rc" creates a missing file and opens it
  // for reading.
  int flags = (r && w) ? O_RDWR : w ? O_WRONLY : O_RDONLY;
  if (c) flags |= O_CREAT;
  // A FIFO or device is refused: opening one could hold up every task.
  int fd = plat::OpenRegularFile(name, flags);
  if (fd < 0) return bi_ret_int(file_sys_error("CreateFile() failed."));
  // Without 's' the file is the handle's alone: an exclusive lock that other
  // holders' 's'-less opens meet.
  if (!s && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    // file_sys_error reads errno, which close may have changed; a lock held elsewhere is thus
    // reported as denied access.
    errno = EACCES;
    return bi_ret_int(file_sys_error("CreateFile() failed."));
  }
  // The slot and the table room are settled before 't' cuts the file, so an open refused for lack
  // of either leaves existing content alone. first_free gives the table size when no slot is free.
  std::size_t free = g_files.handles.first_free([](const FileEntry& e) { return !e.inUse; });
  int h = free < g_files.handles.size() ? static_cast<int>(free) : -1;
  if (h < 0) {
    bi_error("Too many files open. MaxHandles = %d", static_cast<int>(g_files.handles.size()));
    close(fd);
    return bi_ret_int(-1);
  }
  if (!bi_table_room(g_files.handles)) {
    close(fd);
    return bi_ret_int(-1);
  }
  // Truncated before the handle is taken: a failure gives the file and its
  // lock back.
  if (t && ftruncate(fd, 0) != 0) {
    // Reported before the close, which could overwrite errno. Mode "rt" ends here, since a
    // descriptor opened only for reading cannot be truncated.
    long e = file_sys_error("SetEndOfFile() failed.");
    close(fd);
    return bi_ret_int(e);
  }
  static std::uint32_t openings = 0;
  FileEntry& f = g_files.handles[static_cast<std::size_t>(h)];
  f = FileEntry();
  // A slot is reused after a close, so the number tells its openings apart: a transfer that
  // finishes late compares it and leaves a newer file in the same slot alone.
  f.seq = ++openings;
  f.inUse = true;
  f.fd = fd;
  f.unicode = u;
  f.owner = g_cur_task_nr;
  std::snprintf(f.name, sizeof f.name, "%s", name.c_str());
  bi_ret_int(h);
}

// Takes an entry in use. Region locks go first because releasing them needs the descriptor. If a
// transfer is still running, file_async_close leaves the descriptor to it and close must not be
// called here, or the worker could end up on a reused number.
void close_entry(int h) {
  FileEntry& f = g_files.handles[static_cast<std::size_t>(h)];
  file_unlock_all(h);
  if (!file_async_close(h)) close(f.fd);
  f = FileEntry();
}

void fil_close() {
  if (!file_checked(bi_int(0, 0))) return bi_ret_int(-6);
  close_entry(bi_int(0, 0));
  bi_ret_int(0);
}

void fil_closeall() {
  file_release_task(g_cur_task_nr);
  bi_ret_empty();
}

void fil_seek() {
  FileEntry* f = file_checked(bi_int(0, 0));
  if (!f) return bi_ret_int(-6);
  int method = bi_int(2, 0);
  // Any method other than 1 or 2 counts from the start. With 100 bytes in the file, offset -10 and
  // method 2 give position 90.
  int whence = method == 1 ? SEEK_CUR : method == 2 ? SEEK_END : SEEK_SET;
  off_t p = lseek(f->fd, bi_int(1, 0), whence);
  if (p < 0) return bi_ret_int(file_sys_error("SetFilePointer"));
  bi_ret_printf("%lld", static_cast<long long>(p));
}

// A line at the position; the position moves past the line and its end (CR
// LF, LF or CR). At the end of the file: empty, the position stays.
void fil_getline() {
  FileEntry* f = file_checked(bi_int(0, 0));
  if (!f) return bi_ret_int(-6);
  std::size_t unit = f->unicode ? 2 : 1;
  // Room for the longest line plus CR and LF: a limit of 5 characters reads 7, or 14 bytes in a
  // Unicode file.
  std::string data((static_cast<std::size_t>(max_string_length()) + 2) * unit, '\0');
  off_t at = position(*f);
  // No result is set on this path: the task now waits, and the completion moves the position and
  // resumes it with the line.
  if (file_async_on()) return file_async_submit(bi_int(0, 0), kXferLine, at, {}, data.size(), 0);
  ssize_t n = pread(f->fd, data.data(), data.size(), at);
  if (n <= 0) return bi_ret_empty();
  data.resize(static_cast<std::size_t>(n));
  std::u16string line;
  // pread left the position where it was, so it is set from the bytes the line used, not from the
  // larger block that was read.
  lseek(f->fd, at + file_line_from(*f, at, data, &line), SEEK_SET);
  bi_ret_strn(line.data(), line.size());
}

void write_text(bool line) {
  FileEntry* f = file_checked(bi_int(0, 0));
  if (!f) return bi_ret_int(-6);
  // The move to the end must precede the encoding, which adds a byte order mark only at position
  // 0: a line appended to a file with content gets none.
  if (line) lseek(f->fd, 0, SEEK_END);
  std::string bytes = encoded(*f, bi_arg(1), line);
  if (file_async_on()) return file_async_submit(bi_int(0, 0), kXferTextWrite, position(*f), std::move(bytes), 0, 0);
  bi_ret_int(file_write_all(f->fd, bytes.data(), bytes.size()) ? 0 : -1);
}

void fil_putline() { write_text(true); }
void fil_writes() { write_text(false); }

void fil_eof() {
  FileEntry* f = file_checked(bi_int(0, 0));
  if (!f) return bi_ret_int(-6);
  struct stat st {};
  if (fstat(f->fd, &st) != 0) return bi_ret_int(file_sys_error("SetFilePointer(End)"));
  // A position past the end, which a seek can produce, also counts as the end. The answer is 1 or
  // an empty string.
  if (position(*f) >= st.st_size) return bi_ret_int(1);
  bi_ret_empty();
}

// The buffer of fil_read and fil_write, or null after the report.
std::uint8_t* transfer_buffer(int count, int n, long* result) {
  // The count is checked before the buffer number, so if both are bad the result is -8. 0 and 4096
  // pass, 4097 does not.
  if (count > kBufBytes || count < 0) {
    bi_error("%d bytes exceed the buffer size %d", count, kBufBytes);
    *result = -8;
    return nullptr;
  }
  std::uint8_t* b = buf_address(n);
  if (!b) {
    bi_error("Buffer Number %d is not valid.", n);
    *result = -5;
  }
  return b;
}

void buffer_transfer(bool toFile) {
  FileEntry* f = file_checked(bi_int(0, 0));
  if (!f) return bi_ret_int(-6);
  long result = 0;
  std::uint8_t* b = transfer_buffer(bi_int(2, 0), bi_int(1, 0), &result);
  if (!b) return bi_ret_int(result);
  std::size_t count = static_cast<std::size_t>(bi_int(2, 0));
  if (file_async_on()) {
    // The bytes to write are copied now, so the worker does not depend on the buffer while other
    // tasks run. A read passes only the buffer number, and its address is looked up again on
    // completion.
    std::string bytes = toFile ? std::string(reinterpret_cast<const char*>(b), count) : std::string();
    return file_async_submit(bi_int(0, 0), toFile ? kXferBufWrite : kXferBufRead, position(*f), std::move(bytes),
                             toFile ? 0 : count, bi_int(1, 0));
  }
  // Fewer bytes than asked may move, and a read at the end of the file gives 0; the script gets
  // the real count.
  ssize_t n = toFile ? write(f->fd, b, count) : read(f->fd, b, count);
  if (n < 0) return bi_ret_int(static_cast<long>(plat::ErrnoToWin(errno)));
  bi_ret_int(static_cast<long>(n));
}

void fil_read() { buffer_transfer(false); }
void fil_write() { buffer_transfer(true); }

void fil_setsize() {
  FileEntry* f = file_checked(bi_int(0, 0));
  if (!f) return bi_ret_int(-6);
  if (ftruncate(f->fd, bi_int(1, 0)) != 0) return bi_ret_int(file_sys_error("SetEndOfFile"));
  // The position follows the new end, whether the file was cut or grown; growth reads back as zero
  // bytes.
  lseek(f->fd, bi_int(1, 0), SEEK_SET);
  bi_ret_int(bi_int(1, 0));
}

void fil_lock() {
  FileEntry* f = file_checked(bi_int(0, 0));
  if (!f) return bi_ret_int(-6);
  // A free slot is found before the region is locked, so that a granted lock can be recorded and
  // later released.
  std::size_t free = g_files.locks.first_free([](const FileLock& l) { return !l.inUse; });
  if (free == g_files.locks.size()) {
    bi_error("Too many file locks. MaxLocks = %d", static_cast<int>(g_files.locks.size()));
    return bi_ret_int(-1);
  }
  if (!bi_table_room(g_files.locks)) return bi_ret_int(-1);
  int r = range_lock(f->fd, bi_int(1, 0), bi_int(2, 0));
  if (r == kLockConflict) return bi_ret_int(-33);
  if (r) {
    // range_lock hands back the error number, while file_sys_error takes it from errno.
    errno = r;
    return bi_ret_int(file_sys_error("LockFile"));
  }
  g_files.locks[free] = {true, bi_int(0, 0), bi_int(1, 0), bi_int(2, 0)};
  bi_ret_int(0);
}

void fil_unlock() {
  FileEntry* f = file_checked(bi_int(0, 0));
  if (!f) return bi_ret_int(-6);
  for (auto& l : g_files.locks) {
    // A region is found by handle and offset alone; the length comes from the record made when it
    // was locked. If the unlock fails, the record stays.
    if (!l.inUse || l.handle != bi_int(0, 0) || l.offset != bi_int(1, 0)) continue;
    int r = range_unlock(f->fd, l.offset, l.length);
    if (r) {
      errno = r;
      return bi_ret_int(file_sys_error("UnlockFile"));
    }
    l = FileLock();
    return bi_ret_int(0);
  }
  bi_error("Region not locked");
  bi_ret_int(-1);
}

// Becomes true as the last step of a start, so a stop without a completed start, or a second stop,
// does nothing.
bool g_started = false;

bool overlapped_tables(long handles, long locks);

}  // namespace

bool file_write_all(int fd, const void* data, std::size_t n) {
  const char* p = static_cast<const char*>(data);
  // write may take only part of the data, so the rest is offered again. On failure the part
  // already written stays in the file; zero bytes succeed at once.
  while (n) {
    ssize_t w = write(fd, p, n);
    if (w <= 0) return false;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

std::string file_text_bytes(bool unicode, bool atStart, const char16_t* text, bool lineEnd) {
  std::u16string t(text);
  if (lineEnd) t += u"\r\n";
  if (!unicode) return plat::U16ToAnsi(t);
  // Low byte first: "A" with a line end at the start of a Unicode file becomes FF FE 41 00 0D 00
  // 0A 00.
  std::string out;
  if (atStart) out = "\xFF\xFE";
  for (char16_t c : t) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

off_t file_line_from(const FileEntry& f, off_t at, const std::string& bytes, std::u16string* line) {
  std::size_t unit = f.unicode ? 2 : 1;
  std::size_t maxChars = static_cast<std::size_t>(max_string_length());
  // A trailing half character is dropped and not counted as used, so 5 bytes of a Unicode file are
  // treated as 4.
  std::string data = bytes.substr(0, bytes.size() / unit * unit);
  std::u16string chars;
  for (std::size_t i = 0; i < data.size(); i += unit)
    chars += unit == 2 ? static_cast<char16_t>(static_cast<unsigned char>(data[i]) |
                                               static_cast<unsigned char>(data[i + 1]) << 8)
                       : static_cast<char16_t>(static_cast<unsigned char>(data[i]));
  // The mark is left out of the line but stays in the count. Mark, "a", CR, LF give the line "a"
  // and 8 bytes used.
  std::size_t start = (f.unicode && at == 0 && !chars.empty() && chars[0] == 0xFEFF) ? 1 : 0;
  std::size_t end = start;
  while (end < chars.size() && end - start < maxChars && chars[end] != u'\r' && chars[end] != u'\n') ++end;
  std::size_t next = end;
  // Only CR followed by LF is taken as a pair: "a\n\rb" reads as "a", an empty line and "b". A
  // line cut at the length limit has no end here, and its rest comes with the next read.
  if (next < chars.size() && chars[next] == u'\r') ++next;
  if (next < chars.size() && chars[next] == u'\n') ++next;
  *line = f.unicode ? chars.substr(start, end - start) : plat::AnsiToU16(data.substr(start, end - start));
  return static_cast<off_t>(next * unit);
}

// Returns the entry only if the number is in range, the slot is in use, the current task owns it
// and it has a descriptor. Otherwise the reason is reported and null returned, which the handle
// builtins here turn into -6.
FileEntry* file_checked(int h) {
  int count = static_cast<int>(g_files.handles.size());
  if (h < 0 || h >= count) {
    bi_error("Invalid handle value %d. Valid handles = 0..%d", h, count - 1);
    return nullptr;
  }
  FileEntry* made = g_files.handles.find(static_cast<std::size_t>(h));
  if (!made || !made->inUse) {
    bi_error("Invalid handle value %d. No open file with this handle value.", h);
    return nullptr;
  }
  FileEntry& f = *made;
  if (f.owner != g_cur_task_nr) {
    bi_error("The current task (pid=%d) is not the owner of handle=%d. Task (pid=%d) is the owner",
             g_cur_task_nr, h, f.owner);
    return nullptr;
  }
  if (f.fd < 0) {
    bi_error("Internal error: Handle = %d does not have an open file.", h);
    return nullptr;
  }
  return &f;
}

long file_sys_error(const char* call) {
  // Call this right after the failure, before anything else can change errno. Windows error 5
  // becomes -5; 33, a lock conflict, returns -33 without a report; an unmapped 0 becomes -1, so a
  // failure never looks like success.
  int e = errno;
  DWORD w = plat::ErrnoToWin(e);
  if (w == 33) return -33;
  bi_error("%s:%s", call, plat::WinErrorText(w).c_str());
  return -static_cast<long>(w ? w : 1);
}

void file_unlock_all(int h) {
  for (auto& l : g_files.locks) {
    if (!l.inUse || l.handle != h) continue;
    range_unlock(g_files.handles[static_cast<std::size_t>(h)].fd, l.offset, l.length);
    l = FileLock();
  }
}

// Serves both as the task release hook and as fil_closeall, so the latter also ends the task's
// directory and find searches and drops the result of a copy it started.
void file_release_task(int taskNr) {
  file_async_task_ended(taskNr);
  for (std::size_t i = 0; i < g_files.handles.made(); ++i)
    if (g_files.handles[i].inUse && g_files.handles[i].owner == taskNr) close_entry(static_cast<int>(i));
  file_sync_release_task(taskNr);
  dir_release_task(taskNr);
}

void register_file_io_builtins() {
  bi_register({
      {Builtin::fil_open, fil_open}, {Builtin::fil_close, fil_close},
      {Builtin::fil_closeall, fil_closeall}, {Builtin::fil_seek, fil_seek},
      {Builtin::fil_getline, fil_getline}, {Builtin::fil_putline, fil_putline},
      {Builtin::fil_writes, fil_writes}, {Builtin::fil_eof, fil_eof}, {Builtin::fil_read, fil_read},
      {Builtin::fil_write, fil_write}, {Builtin::fil_setsize, fil_setsize},
      {Builtin::fil_lock, fil_lock}, {Builtin::fil_unlock, fil_unlock},
  });
}

bool BiFilOnPymStart() {
  long handles = setting_int(setting_row::File_MaxHandles), locks = setting_int(setting_row::File_MaxLocks);
  bool sync = setting_bool(setting_row::Task_SynchronousFileIO);
  if (sync ? !file_sync_start(handles, locks) : !overlapped_tables(handles, locks)) return false;
  // The window is needed in synchronous mode too, because file copies run on a thread in either
  // mode.
  if (!file_async_start(!sync)) return startup_error("Cannot create the file transfer window");
  register_file_io_builtins();
  register_file_op_builtins();
  register_dir_builtins();
  if (sync) register_file_sync_builtins();
  runtime_add_release_hook(file_release_task);
  g_started = true;
  return true;
}

namespace {

bool overlapped_tables(long handles, long locks) {
  // Keeps the table's size in bytes within 0x7FFFFFFF: entries of 100 bytes would allow 21474836
  // handles.
  long maxHandles = 0x7FFFFFFF / static_cast<long>(sizeof(FileEntry));
  long maxLocks = 0x7FFFFFFF / static_cast<long>(sizeof(FileLock));
  if (handles > maxHandles)
    return startup_error("[File] MaxHandles=%ld too big, max =%ld", handles, maxHandles);
  if (locks > maxLocks) return startup_error("[File] MaxLocks=%ld too big, max=%ld", locks, maxLocks);
  g_files.handles.open(static_cast<std::size_t>(handles > 0 ? handles : 0));
  g_files.locks.open(static_cast<std::size_t>(locks > 0 ? locks : 0));
  return true;
}

}  // namespace

void BiFilOnPymStop() {
  if (!g_started) return;
  // Handles are closed first, which leaves descriptors of running transfers to those transfers;
  // file_async_stop then waits for the workers and closes them. The tables are cleared last
  // because closing reads them.
  for (std::size_t i = 0; i < g_files.handles.made(); ++i)
    if (g_files.handles[i].inUse) close_entry(static_cast<int>(i));
  file_sync_stop();
  dir_stop();
  file_async_stop();
  g_files = FileTables();
  g_started = false;
}
