// Symbol tables of one compilation: variables and constants, arrays,
// functions with their parameters, goto labels and jump labels.
#pragma once
#include "diagnostics.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace qelc {

struct Variable {
  std::string name;
  std::uint16_t size = 0;
  int number = -1;  // constants have none
  bool isConst = false;
  bool local = false;
  bool used = false;
  bool visible = true;
  std::u16string value;  // constants only
  int funcNr = 0;
};

struct Array {
  std::string name;
  std::uint16_t elemSize = 0;
  int lower = 0;
  int upper = 0;
  int scope = 0;  // 0 global, 1 local and visible, 2 local after its function
  int funcNr = 0;
};

struct Function {
  std::string name;
  bool tried = false;
  bool defined = false;
  int params = 0;
  int expected = -1;  // argument count of the first call before the definition
  std::vector<std::string> paramNames;
  std::uint32_t offset = 0;
  int funcNr = -1;  // -1 until defined
  int fileNr = 0;
  int line = 0;
  Diagnostics::Place firstCall;  // of the first call before the definition
  std::vector<std::uint32_t> fixups;
  bool isSignal = false;
  int eventArgs = -1;  // an event handler's argument count
};

struct Label {
  std::string name;
  bool defined = false;
  std::uint32_t offset = 0;
  std::vector<std::uint32_t> fixups;
  int number = -1;
  Diagnostics::Place firstUse;  // where a label never defined is told of

  void use(const Diagnostics::Place& at) {
    if (firstUse.line == 0) firstUse = at;
  }
};

// What reading a name gives.
struct NameRef {
  enum Kind { Param, Var, Const } kind = Var;
  int index = 0;  // argument index or variable number
  const std::u16string* value = nullptr;
};

struct SymbolLimits {
  int maxStringLength = 127;
  bool reportUnused = false;
};

class Symbols {
 public:
  static constexpr int kMaxVarNumber = 32766;
  static constexpr int kMaxArrays = 255;
  static constexpr int kMaxParams = 16;
  static constexpr int kMaxSize = 65535;

  Symbols(Diagnostics& diag, SymbolLimits limits) : diag_(diag), limits_(limits) {}

  void declareVariable(const std::string& name, const std::u16string& sizeText);
  void declareConstant(const std::string& name, const std::u16string& value);
  void declareArray(const std::string& name, const std::u16string& lower,
                    const std::u16string& upper, const std::u16string& elemSize);

  const std::u16string* constantValue(const std::string& name);
  // A variable or constant of that name is visible here.
  bool declaresValue(const std::string& name) { return findVisible(name) != nullptr; }
  // Reading a name in an expression (declares unknown names).
  NameRef readName(const std::string& name);
  // Variable number of an assignment target (declares unknown names).
  int targetVariable(const std::string& name);
  // Indirection: a parameter's argument index or a variable's number.
  NameRef indirection(const std::string& name);
  // Array number; 0 after E1036.
  int arrayNumber(const std::string& name);

  // Function definitions. defineFunction gives the function being defined.
  Function* defineFunction(const std::string& name, std::uint32_t offset, int fileNr, int line,
                           bool isBuiltin);
  void addParameter(const std::string& name);
  void endParameters();
  void endFunction();
  void defineProgram(std::uint32_t offset, int fileNr, int line);
  Function* defineSignal(std::uint32_t offset, int fileNr, int line);
  Function* current() { return current_ < 0 ? nullptr : &functions_[current_]; }
  bool inFunction() const { return current_ >= 0; }
  // A call of a program function; gives the entry, or nullptr when no call
  // code is to be produced.
  Function* callFunction(const std::string& name, int argCount);
  Function* findFunction(const std::string& name);

  // Goto labels of the current body and jump labels of the program.
  Label& gotoLabel(const std::string& name);
  Label& jumpLabel(const std::string& name);
  // Defines a label; gives false after E1055.
  bool defineLabel(Label& label, std::uint32_t offset);
  void checkGotoLabels();
  bool functionsDefined() const { return functionsDefined_; }

  // End of compilation: the unused globals.
  void countUnusedGlobals();
  int unusedCount() const { return unusedCount_; }
  long unusedBytes() const { return unusedBytes_; }

  const std::vector<Variable>& variables() const { return vars_; }
  const std::vector<Array>& arrays() const { return arrays_; }
  const std::vector<Function>& functions() const { return functions_; }
  std::vector<Function>& functions() { return functions_; }
  const std::vector<Label>& jumpLabels() const { return jumpLabels_; }
  std::uint32_t dataSize() const { return dataSize_; }
  std::uint32_t arrayElements() const { return arrayElements_; }
  std::uint32_t longestString() const { return longest_; }
  void noteStringLength(std::size_t length) {
    if (length > longest_) longest_ = static_cast<std::uint32_t>(length);
  }
  int maxStringLength() const { return limits_.maxStringLength; }

 private:
  Variable* findVisible(const std::string& name);
  int paramIndex(const std::string& name) const;
  int currentFuncNr() const { return current_ < 0 ? 0 : functions_[current_].funcNr; }
  Function& newFunction(const std::string& name, bool indexed);
  void autoDeclare(const std::string& name);

  Diagnostics& diag_;
  SymbolLimits limits_;
  std::vector<Variable> vars_;
  std::unordered_map<std::string, std::size_t> visibleVars_;
  std::vector<Array> arrays_;
  std::unordered_map<std::string, std::size_t> visibleArrays_;
  int arrayDeclarations_ = 0;
  std::vector<Function> functions_;
  std::unordered_map<std::string, std::size_t> functionIndex_;
  int current_ = -1;  // index of the function being defined
  std::size_t firstLocalVar_ = 0;    // entries declared since the function began
  std::size_t firstLocalArray_ = 0;
  int nextFuncNr_ = 0;
  bool functionsDefined_ = false;
  std::vector<Label> gotoLabels_;
  std::vector<Label> jumpLabels_;
  int nextVarNumber_ = 0;
  std::uint32_t dataSize_ = 0;
  std::uint32_t arrayElements_ = 0;
  std::uint32_t longest_ = 127;
  int unusedCount_ = 0;
  long unusedBytes_ = 0;
};

}  // namespace qelc
