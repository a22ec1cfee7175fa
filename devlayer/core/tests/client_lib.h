// Body of the test client modules. Define CLIENT_ID, and CLIENT_ALL to export
// all five callbacks (else only OrvelErr and OrvelWarning), or CLIENT_NONE to
// export none. With VELIM_CLIENT_ECHO set, every call is also written to
// stdout as "<id> <callback> ..." for the tests that run child programs.
#pragma once
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "client_probe.h"
#include "velim/client_exports.h"

namespace {

ClientProbe g_probe;

void Echo(const char* callback, const char* detail) {
  if (!std::getenv("VELIM_CLIENT_ECHO")) return;
  std::printf("%s %s %s\n", CLIENT_ID, callback, detail);
  std::fflush(stdout);
}

[[maybe_unused]] void Record(const char* callback, const ERR_DATA& data) {
  g_probe.lastNumber = data.iErrorNumber;
  g_probe.lastLine = data.iLine;
  std::snprintf(g_probe.lastText, sizeof g_probe.lastText, "%s", data.pszText);
  std::snprintf(g_probe.lastFile, sizeof g_probe.lastFile, "%s", data.pszFile ? data.pszFile : "");
  g_probe.lastMonitor = data.pMonitor;
  char detail[1200];
  std::snprintf(detail, sizeof detail, "%d %s", data.iErrorNumber, data.pszText);
  Echo(callback, detail);
}

}  // namespace

extern "C" ClientProbe* VelimClientProbe() { return &g_probe; }

#ifndef CLIENT_NONE
extern "C" bool OrvelErr(const ERR_DATA& data) {
  Record("OrvelErr", data);
  ++g_probe.errors;
  return g_probe.errResult;
}

extern "C" void OrvelWarning(const ERR_DATA& data) {
  Record("OrvelWarning", data);
  ++g_probe.warnings;
}
#endif

#ifdef CLIENT_ALL
namespace {
int TraceWriter(const char* fmt, ...) {
  char line[512];
  va_list ap;
  va_start(ap, fmt);
  int n = std::vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  // The layer traces from its event threads too: one line at a time.
  static std::mutex lock;
  std::lock_guard<std::mutex> guard(lock);
  std::strncat(g_probe.trace, line, sizeof g_probe.trace - std::strlen(g_probe.trace) - 1);
  return n;
}
}  // namespace

extern "C" HINSTANCE VuxGetInstanceHandle() {
  ++g_probe.instanceRequests;
  Echo("VuxGetInstanceHandle", "");
  return &g_probe;
}

extern "C" LOGWRITEF OvGetLogWritef() {
  ++g_probe.writerRequests;
  Echo("OvGetLogWritef", "");
  return &TraceWriter;
}

extern "C" int OvOnFirstDllLoad() {
  ++g_probe.firstLoads;
  Echo("OvOnFirstDllLoad", "");
  return 1;
}
#endif
