// The client module of the vendor-API tests: its trace writer keeps every
// line it is given, and its first-load step counts its calls.
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include "velim/client_exports.h"

namespace {
std::mutex g_lock;
std::string g_trace, g_snapshot;
int g_firstLoads = 0;

int Keep(const char* fmt, ...) {
  char line[2048];
  va_list ap;
  va_start(ap, fmt);
  int n = std::vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  std::lock_guard guard(g_lock);
  g_trace += line;
  return n;
}
}  // namespace

extern "C" {
bool OrvelErr(const ERR_DATA&) { return false; }
void OrvelWarning(const ERR_DATA&) {}
HINSTANCE VuxGetInstanceHandle() { return nullptr; }
LOGWRITEF OvGetLogWritef() { return &Keep; }
int OvOnFirstDllLoad() { return ++g_firstLoads; }

// The lines written since the last take; taking empties the record.
const char* VendorClientTake() {
  std::lock_guard guard(g_lock);
  g_snapshot.swap(g_trace);
  g_trace.clear();
  return g_snapshot.c_str();
}
int VendorClientFirstLoads() { return g_firstLoads; }
}
