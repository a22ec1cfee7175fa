// Error codes of the objects. Each object lists its codes in the CSERR
// enumeration of its description file, and the numbering differs between
// objects; the framework therefore raises its errors by symbolic name, and
// each object's table (read from the object's own type information) turns
// the name into the object's number.
#pragma once
#include "com/typeinfo.h"

#include <string>
#include <unordered_map>

// The codes the shared framework raises; an object's CSERR names them
// "CSE_" followed by the upper-case name (CseSymbolName).
enum class Cse {
  OptType,
  CreateHiddenWindowFailed,
  Orvel,
  Hangup,
  OutOfMemory,
  Win32,
  NotAsyncMode,
  InvalidState,
  InvalidArg,
  Timeout,
  SaveLogFailure,
  AsyncEventsEnabled,
  Busy,
  NotSyncMode,
  NoAsyncMethod,
  AlreadyAssigned,
};

// "CSE_OPTTYPE" and so on.
const char* CseSymbolName(Cse symbol);

class CseTable {
 public:
  // 'codes' is the object's CSERR enumeration; null gives an empty table.
  explicit CseTable(const com::TypeEnum* codes);

  // The object's number for a framework code; -1 when its CSERR lacks it.
  int Code(Cse symbol) const;
  // "CSE_%u" for a code the enumeration does not list.
  std::string CseName(int code) const;

 private:
  std::unordered_map<int, std::string> names_;
  std::unordered_map<std::string, int> codes_;
};
