// The settings that the compiler reads, with the values it uses when it is
// started without a settings file. Messages are written as UTF-8 whatever
// [Log] Unicode says: the console streams here have no binary mode.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace qelc {

struct CompilerSettings {
  bool reportUnusedVariables = false;
  bool generateLineMarks = true;
  bool generateDebugSymbols = false;
  int verbose = 0;
  int stackDepth = 64;
  int stackSize = 2048;
  int longFileNameSupport = 1;
  std::string listFileName;
  int maxStringLength = 127;
  std::vector<std::string> rlls;     // non-empty RLL1..RLL16 in order
  std::vector<std::string> libs;     // non-empty Lib1..Lib8
  std::vector<std::string> funDirs;  // non-empty Dir1..Dir32
  std::vector<std::string> incDirs;  // non-empty Dir1..Dir32
  std::vector<std::string> consts;   // non-empty Const1..Const16
};

// Reads a settings file through the shared key table; keys it lacks take the
// table's defaults. The reader's messages go to report. False when the file
// cannot be loaded.
bool loadSettingsFile(const std::string& path, CompilerSettings& out,
                      const std::function<void(const std::string&)>& report);

}  // namespace qelc
