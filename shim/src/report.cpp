/*
 * Formats the provider's messages into a fixed buffer and passes them to the host's error or
 * warning callback, or prints them when there is no host module. Progress text goes to the log
 * writer instead and is dropped unformatted when the debug level is 0 or less. Messages longer
 * than the buffer are cut.
 */
#include "report.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "host.h"

namespace {

constexpr int kReportSize = 1024;

const char* BaseName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

}  // namespace

void ShimReport(bool error, const char* file, int line, const char* format, ...) {
  char text[kReportSize];
  const int prefix = std::snprintf(text, sizeof text, "%s", error ? "  error:" : "  warning:");
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text + prefix, sizeof text - prefix, format, ap);
  va_end(ap);
  const ERR_DATA data{text, 0, line, BaseName(file), nullptr};
  if (!HostModule()) {
    std::printf(error ? "@E %s (%s:%d)\n" : "@W %s (%s:%d)\n", text, data.pszFile, line);
    std::fflush(stdout);
    return;
  }
  // With a host module but no callback the message is dropped; it does not fall back to standard
  // output.
  if (error) {
    if (ORVELERR_FN fn = HostErrorCallback()) fn(data);
  } else if (ORVELWARNING_FN fn = HostWarningCallback()) {
    fn(data);
  }
}

void ShimProgress(const char* format, ...) {
  if (DebugLevel() <= 0) return;
  char text[kReportSize];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  ShimLogWriter()("%s", text);
}
