/*
 * Applies one level to an object's log, the module's log and the trace switches, after the
 * settings file has had its chance to override it.
 */
#include "comobject/log_level.h"

#include "comobject/object_errors.h"
#include "comobject/object_module.h"
#include "vendorapi/trace.h"

namespace {

constexpr int kDetailed = 2;

struct Switches {
  int exit, onEntry, structs, events;
};

// By level 0, 1, 2.
constexpr Switches kSwitches[] = {{0, 0, 0, 0}, {1, 0, 0, 1}, {1, 1, 1, 1}};

void SetTraceSwitches(int level) {
  // Levels other than 0 and 1 take the detailed row, so -1 and 7 both act as 2.
  const Switches& s = kSwitches[level == 0 || level == 1 ? level : kDetailed];
  SetLogExit(s.exit);
  SetLogOnEntry(s.onEntry);
  SetLogStructs(s.structs);
  SetLogEvents(s.events);
}

}  // namespace

void SetLogClientLevel(CLogFile& log, int level) {
  if (level == 0) log.SetDisabled();
  else if (level == 1) log.SetEnabled();
  else log.SetDetailed();
}

void SetModuleLogLevel(int level) {
  {
    std::lock_guard lock(ModuleLogLock());
    SetLogClientLevel(ModuleLogFile(), level);
  }
  SetTraceSwitches(level);
}

int SetLogLevel(CLogFile& objectLog, int level) {
  // A missing LogForce key counts as Yes, so a request for 0 then returns 2.
  if (ReadIniYesNo(objectLog, "Control", "LogForce", true)) level = kDetailed;
  SetLogClientLevel(objectLog, level);
  SetModuleLogLevel(level);
  return level;
}
