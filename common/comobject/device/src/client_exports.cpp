// The five functions the device layer binds by name in the module that uses
// it, compiled into every object library of the family: device-layer
// errors and warnings go to the monitor the calling thread registered (the
// member of an object that runs on it), or to the module's log; trace lines
// go the same way.
#include "comobject/object_module.h"
#include "comobject/wyx_dev_monitor.h"
#include "platform/dynlib.h"
#include "platform/text.h"
#include "velim/client_exports.h"
#include "velim/ovglobal.h"

#include <cstdio>

#define QEL_EXPORT __attribute__((visibility("default")))

namespace {

constexpr int kTextChars = 1023;

// The module's log is named after the writing thread for each line, under
// its lock: the device layer writes from threads of its own.

// The thread's registered monitor when it is one of ours.
CWYXDevMonitor* ThreadMonitor(bool* queried) {
  CDevMonitor* monitor = nullptr;
  *queried = GetDevMonitorFromThread(&monitor);
  return dynamic_cast<CWYXDevMonitor*>(monitor);
}

void NameModuleLog(const char* format) {
  char name[32];
  std::snprintf(name, sizeof name, format, GetProcessLogSlot(), GetThreadLogSlot());
  ModuleLogFile().SetName(name);
}

// Errors and warnings alike become the owner's CSE_ORVEL through a monitor
// of ours; without one they are logged with 'tag'.
void Route(const ERR_DATA& data, const char* tag) {
  if (auto* own = dynamic_cast<CWYXDevMonitor*>(data.pMonitor)) {
    own->OnErrData(data);
    return;
  }
  bool queried = false;
  if (CWYXDevMonitor* monitor = ThreadMonitor(&queried)) {
    monitor->OnErrData(data);
    return;
  }
  std::lock_guard lock(ModuleLogLock());
  NameModuleLog("P%03dT%03d");
  if (!queried) {
    ModuleLogFile().Print("       @E Error retrieving device monitor\n");
    return;
  }
  char text[kTextChars + 1];
  FormatErrData(data, text, sizeof text);
  ModuleLogFile().Print("       %s %s\n", tag, text);
}

int LogWritef(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  bool queried = false;
  CWYXDevMonitor* monitor = ThreadMonitor(&queried);
  CObjectFramework* owner = nullptr;
  if (monitor && monitor->GetOwner(&owner)) {
    monitor->LogPrintf(fmt, ap);
  } else {
    std::lock_guard lock(ModuleLogLock());
    NameModuleLog("P%03dT%03d       ");
    ModuleLogFile().PrintEnabled("%s", plat::PrintfV(fmt, ap).c_str());
  }
  va_end(ap);
  return 0;
}

}  // namespace

extern "C" {

QEL_EXPORT bool OrvelErr(const ERR_DATA& data) {
  Route(data, "@E");
  return false;
}

QEL_EXPORT void OrvelWarning(const ERR_DATA& data) { Route(data, "@W"); }

QEL_EXPORT LOGWRITEF OvGetLogWritef() { return &LogWritef; }

QEL_EXPORT int OvOnFirstDllLoad() { return 1; }

// The module's own handle: the layer registers its window classes under it.
QEL_EXPORT HINSTANCE VuxGetInstanceHandle() { return plat::ModuleOf(reinterpret_cast<const void*>(&OvOnFirstDllLoad)); }
}
