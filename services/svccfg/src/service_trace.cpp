/*
 * Formats messages, sends them to the debug output and to an optional log file, and shows errors
 * in a message box. ReportError traces its text before it looks at the dialog setting, so an error
 * without a box still leaves a line. The log opens at the first write, and one lock covers the
 * opening, the timestamp and the text.
 */
#include "service_trace.h"

#include "platform/debug.h"
#include "platform/error.h"
#include "platform/path.h"
#include "platform/text.h"
#include "service_settings.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

namespace {

constexpr char kErrorCaption[] = "QEL Service Error";

std::atomic<bool> gRunningAsService{false};

struct TraceFile {
  // Recursive because a failed open reports an error, and that report traces again on the same
  // thread while the lock is held.
  std::recursive_mutex m;
  std::FILE* file = nullptr;
  bool enabled = true;
  bool atLineStart = true;
};

TraceFile& Trace() {
  // Never deleted, so code that runs during static destruction can still trace.
  static auto* t = new TraceFile;
  return *t;
}

// Opens the file at the first line; false when the trace is off.
bool OpenTrace(TraceFile& t) {
  if (!t.enabled) return false;
  // Read again for every line: an emptied LogFile ends the trace for good, but a new path is
  // ignored once a file is open.
  std::string path = svc::TraceFile();
  if (path.empty()) {
    t.enabled = false;
    return false;
  }
  if (t.file) return true;
  t.file = plat::OpenFileCreating(plat::NormalizeSeparators(path), "wb", plat::kCallerDataFileMode);
  if (t.file) {
    std::setvbuf(t.file, nullptr, _IONBF, 0);
    return true;
  }
  // Must be cleared before ReportError, whose own trace line comes back here and would otherwise
  // try the open again without end.
  t.enabled = false;
  ReportError("Cannot open log file \"%s\"\nError: '%s'\nLogging has been disabled.", path.c_str(),
              std::strerror(errno));
  return false;
}

void WriteTrace(const std::string& text) {
  TraceFile& t = Trace();
  std::lock_guard lock(t.m);
  if (!OpenTrace(t)) return;
  if (t.atLineStart) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    std::fprintf(t.file, "%02d/%02d/%02d %02d:%02d:%02d ", tm.tm_year % 100, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                 tm.tm_min, tm.tm_sec);
  }
  std::fputs(text.c_str(), t.file);
  // Text without a closing newline leaves the line open, so "a" followed by "b\n" makes one line
  // with one timestamp.
  t.atLineStart = !text.empty() && text.back() == '\n';
}

}  // namespace

bool RunningAsService() { return gRunningAsService; }
void SetRunningAsService() { gRunningAsService = true; }

void ServiceTrace(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string text = plat::PrintfV(fmt, ap);
  va_end(ap);
  OutputDebugString(text.c_str());
  WriteTrace(text);
}

void ReportError(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string text = plat::PrintfV(fmt, ap);
  va_end(ap);
  ServiceTrace("%s\n", text.c_str());
  if (!svc::DialogsEnabled()) return;
  ServiceTrace("RunningAsService=%d\n", RunningAsService() ? 1 : 0);
  MessageBox(0, text.c_str(), kErrorCaption, MB_OK | MB_ICONERROR | (RunningAsService() ? MB_TOPMOST : 0));
}

std::string Win32ErrorText(DWORD code) {
  // The last error is read before any other call here can change it.
  if (code == 0) code = GetLastError();
  std::string text;
  for (char c : plat::WinErrorText(code))
    if (c != '\r') text += c == '\n' ? ' ' : c;
  while (!text.empty() && (text.back() == ' ' || text.back() == '.')) text.pop_back();
  return plat::Format("Win32 error #%d (0x%x) '%s'", int(code), unsigned(code), text.c_str());
}
