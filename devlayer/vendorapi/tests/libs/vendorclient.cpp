// The client module of the vendor-API tests: its trace writer keeps every
// line it is given, and its first-load step counts its calls.
#include <cstdarg>
#include <mutex>
#include <string>

#include "platform/text.h"
#include "velim/client_exports.h"

namespace {
std::mutex g_lock;
std::string g_trace, g_snapshot;
int g_firstLoads = 0;

// Each line whole, whatever its length.
int Keep(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  const std::string line = plat::PrintfV(fmt, ap);
  va_end(ap);
  std::lock_guard guard(g_lock);
  g_trace += line;
  return static_cast<int>(line.size());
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
