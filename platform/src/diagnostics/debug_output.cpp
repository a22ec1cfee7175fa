// Debugger output and event-log writes.
#include "platform/debug.h"
#include "platform/text.h"

#include <syslog.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// Sends debug strings to stderr only while QEL_DEBUG_OUTPUT is exactly "1", looked up again for
// each non-null string, while ReportEvent writes to syslog whatever that variable says.
bool DebugOutputOn() {
  const char* v = getenv("QEL_DEBUG_OUTPUT");
  return v && std::strcmp(v, "1") == 0;
}
}  // namespace

void OutputDebugString(const char* text) {
  if (text && DebugOutputOn()) std::fputs(text, stderr);
}

void OutputDebugStringW(const char16_t* text) {
  if (text && DebugOutputOn()) std::fputs(plat::U16ToUtf8(text).c_str(), stderr);
}

namespace plat {

void ReportEvent(const std::string& source, EventLogType type, const std::string& text) {
  // Types other than Error and Warning are logged as LOG_INFO.
  int priority = type == EventLogType::Error ? LOG_ERR : type == EventLogType::Warning ? LOG_WARNING : LOG_INFO;
  syslog(LOG_USER | priority, "%s: %s", source.c_str(), text.c_str());
}

}  // namespace plat
