// Client module of the device-layer benchmarks: reports go to stderr.
#include <cstdio>

#include "velim/client_exports.h"

namespace {
int g_instance;
// Vendor trace lines are not kept: the benchmarks time the calls, not the log.
int DiscardLine(const char*, ...) { return 0; }
}

extern "C" bool OrvelErr(const ERR_DATA& data) {
  std::fprintf(stderr, "%d %s\n", data.iErrorNumber, data.pszText);
  return false;
}

extern "C" void OrvelWarning(const ERR_DATA& data) {
  std::fprintf(stderr, "%d %s\n", data.iErrorNumber, data.pszText);
}

extern "C" HINSTANCE VuxGetInstanceHandle() { return &g_instance; }

extern "C" LOGWRITEF OvGetLogWritef() { return &DiscardLine; }

extern "C" int OvOnFirstDllLoad() { return 0; }
