// The reporters: build the prefixed text and the record, hand it to the
// client. The pending location is one process-wide record without a lock.
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/error.h"
#include "velim/client_binding.h"
#include "velim/errors.h"

namespace {

// Points into the string handed to ErrStore, past its directory part, so that string must stay
// valid until another ErrStore replaces it.
std::atomic<const char*> g_source{nullptr};
std::atomic<int> g_line{0};
std::atomic<CDevMonitor*> g_monitor{nullptr};

const char kErrorPrefix[] = "Velim Resource Manager error:";
const char kWarningPrefix[] = "Velim Resource Manager warning:";

const char* WithoutDirectory(const char* name) {
  const char* base = name;
  for (const char* p = name; *p; ++p)
    if (*p == '/' || *p == '\\') base = p + 1;
  return base;
}

// Prefix then the formatted text, cut so the buffer stays terminated.
void FormatText(char (&buf)[kErrTextSize], const char* prefix, const char* fmt, va_list ap) {
  // The prefix must be shorter than kErrTextSize, because it is copied whole and only the
  // formatted text after it is cut to fit.
  std::size_t len = std::strlen(prefix);
  std::memcpy(buf, prefix, len + 1);
  std::vsnprintf(buf + len, sizeof buf - len, fmt, ap);
}

// Source and line stay set after a report, while the exchange empties the monitor, so a stored
// monitor goes out with one report only.
ERR_DATA TakeReport(const char* text, int code) {
  const char* source = g_source.load();
  ERR_DATA data{text, FileToHelpIndex(source, code), g_line.load(), source,
                g_monitor.exchange(nullptr)};
  return data;
}

bool VErr(int code, const char* fmt, va_list ap) {
  char buf[kErrTextSize];
  FormatText(buf, kErrorPrefix, fmt, ap);
  return DispatchClientError(TakeReport(buf, code));
}

// System text of an error number: one line, no trailing blanks or full stops.
std::string SystemText(DWORD err) {
  // A system text of "Failed.\r\n" is collected as "Failed. " and then trimmed from the end to
  // "Failed".
  std::string text;
  for (char c : plat::WinErrorText(err)) {
    if (c == '\r') continue;
    text += c == '\n' ? ' ' : c;
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '.')) text.pop_back();
  return text;
}

}  // namespace

bool ErrStore(const char* source, int line) {
  // The thread's last error is put back before returning, so that Win32Err_ called right after
  // still reads the number of the failed call.
  DWORD saved = GetLastError();
  g_source = source ? WithoutDirectory(source) : nullptr;
  g_line = line;
  SetLastError(saved);
  return false;
}

void ErrStore(CDevMonitor* monitor) { g_monitor = monitor; }

bool Err_(int code, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  bool result = VErr(code, fmt, ap);
  va_end(ap);
  return result;
}

void Warn_(int code, const char* fmt, ...) {
  char buf[kErrTextSize];
  va_list ap;
  va_start(ap, fmt);
  FormatText(buf, kWarningPrefix, fmt, ap);
  va_end(ap);
  DispatchClientWarning(TakeReport(buf, code));
}

bool ApiErr_(int code, const char* text) {
  char buf[kErrTextSize];
  std::snprintf(buf, sizeof buf, "API:%s", text ? text : "");
  // The finished text goes through "%s" so that a percent sign in it is not taken as a format.
  // Err_ puts kErrorPrefix in front, which can cut a text that already filled the buffer.
  return Err_(code, "%s", buf);
}

bool Win32Err_(int code, const char* fmt, ...) {
  // Read first, since formatting may itself change the last error.
  DWORD err = GetLastError();
  char buf[kErrTextSize];
  va_list ap;
  va_start(ap, fmt);
  FormatText(buf, "Win32:", fmt, ap);
  va_end(ap);
  std::size_t len = std::strlen(buf);
  // Error 32 appends " 32(0x20)='...'" with its system text between the quotes. Nothing is added
  // for error 0 or when the caller's text has filled the buffer.
  if (err != 0 && len < sizeof buf - 1)
    std::snprintf(buf + len, sizeof buf - len, " %d(0x%x)='%s'", static_cast<int>(err),
                  static_cast<unsigned>(err), SystemText(err).c_str());
  return Err_(code, "%s", buf);
}

bool StlErr_(int code, const char* fmt, ...) {
  char buf[kErrTextSize];
  va_list ap;
  va_start(ap, fmt);
  FormatText(buf, "STL:", fmt, ap);
  va_end(ap);
  return Err_(code, "%s", buf);
}
