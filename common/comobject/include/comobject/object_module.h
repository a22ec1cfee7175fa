// What the objects of one module (one object library) share: the module's
// own log client, the ErrorPopup switch, the flag of the module's run-mode
// start, and the tables each object class reads from its type information.
// The framework is linked into every object library, so each library has
// its own.
#pragma once
#include "com/typeinfo.h"
#include "comobject/cse.h"
#include "comobject/log_file.h"
#include "comobject/object_identity.h"

#include <mutex>
#include <string>
#include <unordered_map>

CLogFile& ModuleLogFile();
// Held by whoever uses the module's log: the device layer writes to it from
// its own threads as well as the objects' threads. Re-entrant: naming the
// log looks up slots, whose failures are written to it.
std::recursive_mutex& ModuleLogLock();

// Read once per module from WYX.INI [Control] ErrorPopup (default Yes) by
// the first object, which logs a value that differs from the default.
void ReadErrorPopupSetting(CLogFile& objectLog);
bool ErrorPopupEnabled();
void SetErrorPopupEnabled(bool on);

// True for the first caller in the module (the module's run-mode start).
bool FirstModuleRunModeInit();

// An object class's codes and event names from its type information.
class ObjectClassTables {
 public:
  explicit ObjectClassTables(const ObjectIdentity& identity);

  const CseTable& Codes() const { return codes_; }
  // The event's name; null for a dispid the event interface lacks.
  const char* EventName(DISPID id) const;
  // The dispid of the event with that name; -1 when there is none.
  DISPID EventId(const char* name) const;
  // The class's event interface; GUID_NULL when it has none.
  const IID& EventIid() const { return eventIid_; }

 private:
  com::ComPtr<ITypeLib> lib_;   // keeps the parsed library
  CseTable codes_;
  std::unordered_map<DISPID, std::string> events_;
  IID eventIid_ = GUID_NULL;
};

// Made on first use per class, kept for the life of the module.
const ObjectClassTables& ClassTablesOf(const ObjectIdentity& identity);
