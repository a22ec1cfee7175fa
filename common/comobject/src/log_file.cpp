#include "comobject/log_file.h"
#include "comobject/log_server.h"

#include "platform/debug.h"
#include "platform/error.h"
#include "platform/fileio.h"
#include "platform/ini.h"
#include "platform/pipe.h"
#include "platform/process.h"
#include "platform/sync.h"
#include "platform/text.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace {

// One pipe message carries at most 32,768 bytes: the time and name in front
// of a line, then the line.
constexpr std::size_t kMessageUnits = 16384, kPrefixUnits = 64;
constexpr std::size_t kLineUnits = kMessageUnits - kPrefixUnits;
constexpr std::size_t kNameChars = 31;
constexpr int kOpenTries = 10;
constexpr DWORD kRetryMs = 300;
constexpr DWORD kBusyWaitMs = 1000;
constexpr int kForceCheckEvery = 100;
constexpr std::size_t kFileNameChars = 260;
constexpr std::size_t kCommandUnits = 1024;
constexpr char16_t kCommandMark[] = {1, 2, 3};
constexpr DWORD kReplyBytes = 18;
constexpr DWORD kReplyResultByte = 16;
constexpr char kPipeName[] = "\\\\.\\pipe\\pymlog";
constexpr int LOG_Disabled = 0, LOG_Enabled = 1, LOG_Detailed = 2;

// Shared by every client of the module.
struct PipeState {
  std::recursive_mutex lock;
  HANDLE pipe = INVALID_HANDLE_VALUE;
  int users = 0;
};

PipeState& Pipe() {
  static auto* state = new PipeState;
  return *state;
}

bool start_server(std::u16string* error) {
  comobj::LogServerProgram server = comobj::FindLogServer();
  if (server.lookup == comobj::LogServerLookup::NotRegistered) {
    *error = u"CLogFile::StartServer - Log server is not registered.";
    return false;
  }
  if (server.lookup == comobj::LogServerLookup::RegistrationCorrupted) {
    *error = u"CLogFile::StartServer - Log server registration data corrupted.";
    return false;
  }
  // Started as a service is: none of this process's terminal or output
  // passes to a server that serves every client and outlives its starter.
  plat::SpawnOptions detached;
  const int none = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  detached.stdinFd = detached.stdoutFd = detached.stderrFd = none;
  HANDLE child = plat::Spawn({server.path}, detached);
  if (none >= 0) ::close(none);
  if (!child) {
    *error = u"CLogFile::StartServer - Unable to start log server.";
    return false;
  }
  CloseHandle(child);
  return true;
}

// The shared pipe handle, opened on first need; an error text when it
// cannot be had.
bool check_pipe(std::u16string* error) {
  PipeState& s = Pipe();
  if (s.pipe != INVALID_HANDLE_VALUE) return true;
  for (int attempt = 0; attempt < kOpenTries; ++attempt) {
    HANDLE h = CreateFile(kPipeName, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      s.pipe = h;
      return true;
    }
    DWORD err = GetLastError();
    if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND) {
      if (attempt == 0 && !start_server(error)) return false;
      Sleep(kRetryMs);
    } else if (err == ERROR_PIPE_BUSY) {
      if (!WaitNamedPipe(kPipeName, kBusyWaitMs)) Sleep(kRetryMs);
    } else if (err == ERROR_NO_DATA) {
      Sleep(kRetryMs);
    } else {
      *error = u"CLogFile::CheckPipe - Unable to open connection to log server.";
      return false;
    }
  }
  *error = u"CLogFile::CheckPipe - Log server not responding.";
  return false;
}

}  // namespace

CLogFile::~CLogFile() { Close(); }

void CLogFile::SetName(const char* text) {
  name_ = plat::Utf8ToU16(text ? text : "").substr(0, kNameChars);
}

std::string CLogFile::GetName() const { return plat::U16ToUtf8(name_); }

bool CLogFile::SetTimeStamp(bool on) {
  bool was = timeStamp_;
  timeStamp_ = on;
  return was;
}

int CLogFile::SetDetailed() { return SetLevel(LOG_Detailed); }
int CLogFile::SetEnabled() { return SetLevel(LOG_Enabled); }
int CLogFile::SetDisabled() { return SetLevel(LOG_Disabled); }

int CLogFile::SetLevel(int level) {
  int was = level_;
  level_ = level;
  CheckForce();
  return was;
}

void CLogFile::CheckForce() {
  if (checkCounter_++ % kForceCheckEvery != 0) return;
  std::string force = plat::IniGet("WYX.INI", "Control", "LogForce", "No");
  if (!force.empty() && (force[0] == 'Y' || force[0] == 'y')) {
    if (savedLevel_ < 0) {
      savedLevel_ = level_;
      level_ = LOG_Detailed;
    }
  } else if (savedLevel_ >= 0) {
    level_ = savedLevel_;
    savedLevel_ = -1;
  }
}

bool CLogFile::Print(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  bool ok = VPrint(fmt, ap);
  va_end(ap);
  return ok;
}

bool CLogFile::PrintEnabled(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  bool ok = PrintAt(LOG_Enabled, fmt, ap);
  va_end(ap);
  return ok;
}

bool CLogFile::PrintDetailed(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  bool ok = PrintAt(LOG_Detailed, fmt, ap);
  va_end(ap);
  return ok;
}

bool CLogFile::PrintAt(int minimum, const char* fmt, va_list ap) {
  CheckForce();
  return level_ < minimum || VPrint(fmt, ap);
}

// Cuts the text into lines; a line goes out whole when its line feed
// arrives. Only a line longer than one pipe message can carry goes out in
// pieces of that size: nothing of it is dropped, and nothing of the next
// line is glued to it. Texts are UTF-8, as the objects hold them.
bool CLogFile::VPrint(const char* fmt, va_list ap) {
  std::lock_guard lock(Pipe().lock);
  std::u16string text = plat::Utf8ToU16(plat::PrintfV(fmt, ap));
  bool ok = true;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t lf = text.find(u'\n', start);
    const std::size_t end = lf == std::u16string::npos ? text.size() : lf + 1;
    const std::size_t take = std::min(end - start, kLineUnits - line_.size());
    line_.append(text, start, take);
    start += take;
    const bool lineEnds = lf != std::u16string::npos && start == lf + 1;
    if (!lineEnds && line_.size() < kLineUnits) continue;
    if (!opened_ && !Open()) ok = false;
    if (!Flush()) ok = false;
  }
  return ok;
}

bool CLogFile::Flush() {
  std::u16string out;
  if (timeStamp_) {
    std::u16string prefix;
    if (MakePrefixW(&prefix)) out = prefix;
  }
  if (!line_.empty() && line_.back() == u'\n') line_.pop_back();
  out += line_;
  line_.clear();
  return !opened_ || WriteToPipe(out);
}

bool CLogFile::WriteToPipe(const std::u16string& line) {
  if (line.empty()) return true;
  DWORD written = 0;
  DWORD bytes = static_cast<DWORD>(line.size() * 2);
  if (!WriteFile(Pipe().pipe, line.data(), bytes, &written, nullptr)) {
    Error(u"CLogFile::WriteFile - Error: error writing to file.");
    return false;
  }
  if (written != bytes) {
    Error(u"CLogFile::WriteToPipe - Error: entire buffer not written to file.");
    return false;
  }
  return true;
}

bool CLogFile::SaveLogFile(const char* fileName, bool overwrite) {
  return ReadFromPipe(plat::Utf8ToU16(fileName ? fileName : "").substr(0, kFileNameChars), overwrite);
}

// One command message, one reply: under the class lock, so that no other
// client's command takes this reply. The pipe is opened first when no line
// went out yet, rather than writing to a handle that is not there.
bool CLogFile::ReadFromPipe(const std::u16string& fileName, bool overwrite) {
  std::lock_guard lock(Pipe().lock);
  if (!Open()) return false;
  std::u16string command(kCommandMark, std::size(kCommandMark));
  command += overwrite ? u"SLO" : u"SLN";
  command += fileName;
  if (command.size() > kCommandUnits) command.resize(kCommandUnits);
  if (!WriteToPipe(command)) return false;
  unsigned char reply[kReplyBytes] = {};
  DWORD got = 0;
  if (!ReadFile(Pipe().pipe, reply, kReplyBytes, &got, nullptr) || got != kReplyBytes) {
    Error(u"CLogFile::ReadFromPipe - Error: unable to get transaction result.");
    return false;
  }
  return reply[kReplyResultByte] != 0;
}

bool CLogFile::Open() {
  std::lock_guard lock(Pipe().lock);
  if (opened_) return true;
  if (failed_) return false;
  std::u16string error;
  if (!check_pipe(&error)) {
    Error(error);
    return false;
  }
  ++Pipe().users;
  opened_ = true;
  return true;
}

void CLogFile::Close() {
  PipeState& s = Pipe();
  std::lock_guard lock(s.lock);
  if (opened_ && --s.users == 0 && s.pipe != INVALID_HANDLE_VALUE) {
    if (!CloseHandle(s.pipe)) Error(u"CLogFile::Close() - Error: error closing the pipe.");
    s.pipe = INVALID_HANDLE_VALUE;
  }
  failed_ = opened_ = false;
  timeStamp_ = true;
  level_ = LOG_Disabled;
  savedLevel_ = -1;
  checkCounter_ = 0;
  line_.clear();
  name_.clear();
}

bool CLogFile::MakePrefixW(std::u16string* prefix) {
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  int cs = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000 / 10);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[52];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%02d %s ", tm.tm_hour, tm.tm_min, tm.tm_sec, cs,
                plat::U16ToUtf8(name_).c_str());
  *prefix = plat::Utf8ToU16(buf);
  return true;
}

// Reported once per client: a message box and the debugger output.
void CLogFile::Error(const std::u16string& text) {
  if (failed_) return;
  failed_ = true;
  DWORD err = GetLastError();
  std::u16string prefix;
  std::string message;
  if (MakePrefixW(&prefix)) message = plat::U16ToUtf8(prefix) + ": ";
  message += plat::U16ToUtf8(text) + "\n";
  if (err != 0) message += plat::Format("\nGetLastError()=0x%lx\n", static_cast<unsigned long>(err)) + plat::WinErrorText(err);
  MessageBox(0, message.c_str(), "Log file error", MB_OK | MB_ICONERROR);
  OutputDebugString((message + "\n").c_str());
}
