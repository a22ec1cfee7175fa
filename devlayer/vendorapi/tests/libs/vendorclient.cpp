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

// Each line whole, whatever its length.
int Keep(const char* fmt, ...) {
  va_list ap, measure;
  va_start(ap, fmt);
  va_copy(measure, ap);
  const int n = std::vsnprintf(nullptr, 0, fmt, measure);
  va_end(measure);
  std::string line(n > 0 ? std::size_t(n) : 0, '\0');
  if (n > 0) std::vsnprintf(line.data(), line.size() + 1, fmt, ap);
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
