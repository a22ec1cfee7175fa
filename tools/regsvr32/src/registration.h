// What regsvr32 does with one object library, and the texts it reports.
#pragma once
#include <string>
#include <vector>

namespace regsvr {

enum class Action { Register, Unregister };

struct Outcome {
  bool ok = false;
  std::string text;   // the line to print: what was done, or why it failed
};

// Loads the library (a path, or a module name looked up as LoadLibrary does)
// and calls its DllRegisterServer or DllUnregisterServer.
Outcome Apply(Action action, const std::string& library);

// One line per registered class: its id, ProgID and library, and whether
// that library is still where the class says it is.
struct ClassLine {
  std::string text;
  bool libraryPresent = false;
};
std::vector<ClassLine> ListClasses();

}  // namespace regsvr
