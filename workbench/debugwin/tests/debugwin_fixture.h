// A compiled program with symbols written for the tests (loop.ks with line
// marks on 3, 7, 12 and 13, inc.ks with one on 2 in function f; variables i and name of
// the program body, n of function f; array arr with bounds 1 to 10) and a
// stand-in for the server's calls that records them.
#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "debugwin/debug_calls.h"
#include "debugwin/debug_program.h"
#include "debugwin/watch_var.h"

namespace dwtest {

enum File { kLoop = 0, kInc = 1 };
enum Var { kVarI = 0, kVarName = 1, kVarN = 2 };
enum Func { kProgramBody = 0, kFuncF = 1 };
inline constexpr int kArr = 0;
// Function f starts at the mark of inc.ks line 2.
inline constexpr int kFuncFOffset = 52;

class ProgramDir {
 public:
  ProgramDir();
  ~ProgramDir();
  const std::filesystem::path& Dir() const { return dir_; }
  // Writes the program, compiled in this folder, and its loop.ks; the .kx path.
  std::string WriteProgram(const std::string& name = "loop.kx") const;

 private:
  std::filesystem::path dir_;
};

class RecordingCalls : public DebugCalls {
 public:
  std::int32_t SetBreakpoint(const dbg::BreakpointSpec& spec) override;
  std::int32_t ClearBreakpoint(const dbg::BreakpointSpec& spec) override;
  std::int32_t VarValue(std::int32_t task, std::int32_t var, std::u16string& text) override;
  std::int32_t ArrayValue(std::int32_t task, std::int32_t array, std::int32_t index, std::u16string& text) override;

  std::vector<dbg::BreakpointSpec> sets, clears;
  std::map<int, std::u16string> values;  // by variable number; others fail with 901
  int valueCalls = 0;
};

// Every task runs the one program.
class OneProgram : public TaskFiles {
 public:
  explicit OneProgram(CPymProg& p) : program_(p) {}
  CKxFile* TaskKxFile(std::int32_t) override { return program_.SymbolsLoaded() ? &program_.File() : nullptr; }

 private:
  CPymProg& program_;
};

}  // namespace dwtest
