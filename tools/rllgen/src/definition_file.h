// The definition file of a plug-in: one function a line, "FuncName, NrFuncArgs".
#pragma once
#include <cstdio>
#include <string>
#include <vector>

namespace rllgen {

enum class Kind { Script, Entry, Exit, Init };

struct FunctionDef {
  std::string name;
  std::string kindText;   // as written into the table
  Kind kind = Kind::Script;
};

// One line (its line feed removed): false for a line that defines nothing.
bool parse_line(const std::string& line, FunctionDef& def);
std::vector<FunctionDef> read_definitions(std::FILE* in);

}  // namespace rllgen
