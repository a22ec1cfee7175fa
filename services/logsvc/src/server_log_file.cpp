/*
 * Keeps one live log open and sends both the server's stamped lines and the clients' raw lines
 * through Write, which first settles an earlier loss, then puts the line, then looks at the size.
 * Overflows and client saves share one rename-and-reopen step, after which the stream stands on a
 * fresh file under the same path. Failures are reported in the log itself, so the state that
 * guards against repeated failure has to change before the report is written. Open must succeed
 * first: while the stream is closed, Write drops lines silently.
 */
#include "server_log_file.h"

#include "platform/path.h"
#include "platform/process.h"
#include "platform/text.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The %s takes the caller's format, not its finished text, so the result is itself a format.
constexpr char kStampedLine[] = "%02d:%02d:%02d.%02d                 %s";

struct LocalTime {
  std::tm tm{};
  int hundredths = 0;
};

LocalTime Now() {
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  LocalTime lt;
  localtime_r(&t, &lt.tm);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  lt.hundredths = static_cast<int>(ms / 10);
  return lt;
}

const char* YesNo(bool v) { return v ? "Yes" : "No"; }

}  // namespace

std::string ResolveLogDir(const std::string& setting) {
  std::string dir = plat::NormalizeSeparators(setting);
  if (plat::HasDriveLetter(dir)) {
    std::size_t rest = dir.find_first_not_of('/', 2);
    dir = rest == std::string::npos ? std::string() : dir.substr(rest);
  }
  if (dir.empty() || dir.front() != '/') dir = plat::JoinPath(plat::WindowsDir(), dir);
  return fs::path(dir).lexically_normal().string();
}

CServerLogFile::CServerLogFile(LogSettings settings)
    : settings_(std::move(settings)), stream_(settings_.logUnicode) {
  logDir_ = ResolveLogDir(settings_.logDir);
  auto path = [this](const char* suffix) { return plat::JoinPath(logDir_, std::string("WYX") + suffix + ".log"); };
  logPath_ = path("");
  prevPath_ = path("_Prev");
  firstPath_ = path("_First");
}

bool CServerLogFile::Open() {
  std::error_code ec;
  fs::create_directories(logDir_, ec);
  if (!stream_.Open(logPath_, settings_.logFileAppend)) return false;
  WriteBanner();
  // Deleted only once the stream is open, so that a failure can be logged and a failed open leaves
  // the earlier rollovers in place.
  DeleteOldFile(firstPath_);
  DeleteOldFile(prevPath_);
  return true;
}

void CServerLogFile::WriteBanner() {
  LocalTime t = Now();
  WriteServerLine("Log Server Started on %02d/%02d/%02d %02d:%02d:%02d.\r\n", t.tm.tm_year + 1900, t.tm.tm_mon + 1,
                  t.tm.tm_mday, t.tm.tm_hour, t.tm.tm_min, t.tm.tm_sec);
  WriteServerLine("logsvc.exe loaded from %s\r\n", plat::ExecutablePath().c_str());
  WriteServerLine("logsvc.exe Built %s %s\r\n", __DATE__, __TIME__);
  WriteServerLine("WYX.INI Settings\r\n");
  WriteServerLine("\t LogDir  =%s\r\n", settings_.logDir.c_str());
  WriteServerLine("\t LogForce=%s\r\n", YesNo(settings_.logForce));
  WriteServerLine("\t LogStartup=%s\r\n", YesNo(settings_.logStartup));
  WriteServerLine("\t LogFileAppend=%s\r\n", YesNo(settings_.logFileAppend));
  WriteServerLine("\t LogUnicode=%s\r\n", YesNo(settings_.logUnicode));
  WriteServerLine("\t MaxLogfileSize=%d\r\n", settings_.maxLogFileSize);
  WriteServerLine("\t ErrorPopup=%s\r\n", YesNo(settings_.errorPopup));
}

void CServerLogFile::DeleteOldFile(const std::string& path) {
  if (unlink(path.c_str()) != 0 && errno != ENOENT)
    WriteServerLine("@E Error deleting logfile '%s'. Error %d during DeleteFile.\r\n", path.c_str(), errno);
}

// Whole, whatever its length: a cut line would lose its line end.
std::u16string CServerLogFile::StampedLine(const char* fmt, va_list ap) {
  LocalTime t = Now();
  // Two passes: the stamp is put before fmt, then the arguments fill the joined format. Foreign
  // text must therefore come in as an argument, not as fmt.
  std::string format = plat::Printf(kStampedLine, t.tm.tm_hour, t.tm.tm_min, t.tm.tm_sec, t.hundredths, fmt);
  return plat::Utf8ToU16(plat::PrintfV(format.c_str(), ap));
}

void CServerLogFile::WriteServerLine(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::u16string line = StampedLine(fmt, ap);
  va_end(ap);
  Write(line);
}

// Only builds the line. ReportLoss runs inside Write while lost_ is above zero, so WriteServerLine
// there would lead back into ReportLoss without end.
std::u16string CServerLogFile::LossLine(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::u16string line = StampedLine(fmt, ap);
  va_end(ap);
  return line;
}

void CServerLogFile::WriteClientLine(const std::u16string& text) { Write(text); }

void CServerLogFile::Write(const std::u16string& text) {
  if (!stream_.IsOpen()) return;
  // Lines that found the disk full (or the file at its size limit) are
  // counted and reported in one line as soon as the log takes lines again.
  if (lost_ > 0 && !ReportLoss()) {
    ++lost_;
    return;
  }
  // Measured after any loss report, so cutting this line off again leaves the report in the file.
  std::int64_t before = stream_.Length();
  if (!Put(text, before)) return;
  // No size check follows the second Put: a line longer than the whole limit stays in the new file
  // instead of rolling again and again.
  if (sizeChecks_ && CheckSize(before)) Put(text, stream_.Length());
}

// A line is in the file whole or not at all.
bool CServerLogFile::Put(const std::u16string& text, std::int64_t before) {
  if (stream_.Write(text)) return true;
  // Saved before Truncate, which may change errno.
  lostError_ = errno;
  stream_.Truncate(before);
  ++lost_;
  return false;
}

// The count is cleared only once the report is in the file. If one line fails and two more arrive
// while the report fails too, the next success writes 3.
bool CServerLogFile::ReportLoss() {
  std::int64_t before = stream_.Length();
  std::u16string line = LossLine("@E %lu log lines lost: %s.\r\n", lost_, std::strerror(lostError_));
  if (!stream_.Write(line)) {
    stream_.Truncate(before);
    return false;
  }
  lost_ = 0;
  return true;
}

// The line that crossed the limit is cut off and goes to the new file.
bool CServerLogFile::CheckSize(std::int64_t before) {
  // With a limit of 2000, a length of 2000 stays and 2001 rolls.
  if (stream_.Length() <= settings_.maxLogFileSize) return false;
  stream_.Truncate(before);
  // The first overflow is kept apart because it holds the start of the run; later ones replace the
  // previous file.
  if (!firstOverflowPending_) return SaveAndRename(prevPath_, true);
  if (!SaveAndRename(firstPath_, true)) return false;
  firstOverflowPending_ = false;
  return true;
}

bool CServerLogFile::StopSizeChecks(const std::string& line) {
  // Cleared before the line is written: otherwise that write could cross the limit, fail to rename
  // and come back here.
  sizeChecks_ = false;
  WriteServerLine("%s", line.c_str());
  return false;
}

// The open file is renamed and stays open until its successor is: a
// successor that cannot be made leaves the log where and as it was.
bool CServerLogFile::SaveAndRename(const std::string& target, bool overwrite) {
  // Without overwriting, the rename itself refuses a name that is taken: a
  // file made there since is never replaced.
  if (!overwrite && !plat::RenameNoReplace(logPath_, target)) {
    if (errno == EEXIST) return StopSizeChecks("@E Error renaming logfile.  File exists and Overwrite is disabled.\r\n");
    return StopSizeChecks(
        plat::Format("@E Error renaming logfile - %d.  Cannot reassign current logfile to %s.\n", errno, target.c_str()));
  }
  if (overwrite && rename(logPath_.c_str(), target.c_str()) != 0)
    return StopSizeChecks(
        plat::Format("@E Error renaming logfile - %d.  Cannot reassign current logfile to %s.\n", errno, target.c_str()));
  LogStream next(settings_.logUnicode);
  if (!next.Open(logPath_, false)) {
    // Kept because renaming the file back may change errno.
    int error = errno;
    rename(target.c_str(), logPath_.c_str());
    return StopSizeChecks(
        plat::Format("@E Error reopening logfile - %d.  Logging goes on in %s.\r\n", error, logPath_.c_str()));
  }
  next.MoveTo(stream_);
  return true;
}

std::string CServerLogFile::TargetInLogDir(const std::u16string& name) const {
  std::string given = plat::NormalizeSeparators(plat::U16ToUtf8(name));
  if (given.empty() || plat::HasDriveLetter(given)) return {};
  fs::path p = given.front() == '/' ? fs::path(given) : fs::path(logDir_) / given;
  std::error_code ec;
  // Both folders are resolved through symbolic links, so two spellings of LogDir compare equal.
  fs::path dir = fs::weakly_canonical(p.lexically_normal().parent_path(), ec);
  fs::path logDir = fs::weakly_canonical(logDir_, ec);
  fs::path file = p.lexically_normal().filename();
  if (ec || file.empty() || file == "." || file == ".." || dir != logDir) return {};
  std::string target = (dir / file).string();
  // The live log's own name is refused: renaming a file onto itself succeeds without effect, and
  // the reopening would then empty the log.
  return target == (logDir / "WYX.log").string() ? std::string() : target;
}

// A refused name leaves size checks on, while a failure inside SaveAndRename turns them off.
bool CServerLogFile::SaveAs(const std::u16string& name, bool overwrite) {
  std::string target = TargetInLogDir(name);
  if (target.empty()) {
    WriteServerLine("@E Error renaming logfile.  '%s' is not a file in LogDir.\r\n", plat::U16ToUtf8(name).c_str());
    return false;
  }
  return SaveAndRename(target, overwrite);
}

void CServerLogFile::Close() {
  if (!stream_.IsOpen()) return;
  LocalTime t = Now();
  // Goes through Write and so gives a pending loss report its last chance; what is still lost
  // afterwards goes to stderr.
  WriteServerLine("Log Server Ended on %02d/%02d/%02d %02d:%02d:%02d\r\n", t.tm.tm_year + 1900, t.tm.tm_mon + 1,
                  t.tm.tm_mday, t.tm.tm_hour, t.tm.tm_min, t.tm.tm_sec);
  if (lost_ > 0)
    std::fprintf(stderr, "logsvc: %lu log lines lost: %s.\n", lost_, std::strerror(lostError_));
  stream_.Close();
}
