/*
 * Keeps the names of one compilation and turns a name into a variable number, constant value,
 * argument index or table entry. Maps of visible names hold indices into growing vectors; the end
 * of a function takes its locals out of the maps but not out of the vectors, so numbers already
 * given stay valid. The scope hangs on current_: defineFunction or defineSignal sets it,
 * endFunction clears it, and declarations made in between are local. Parameters are added after
 * defineFunction and closed by endParameters. Many errors are bridged with a usable entry or
 * number, so that the caller can go on.
 */
#include "symbols.h"

#include "text_util.h"

#include <algorithm>

namespace qelc {

// The pointer goes into vars_, so the next declaration may move the entry and leave it dangling.
Variable* Symbols::findVisible(const std::string& name) {
  auto it = visibleVars_.find(name);
  return it == visibleVars_.end() ? nullptr : &vars_[it->second];
}

// Counts from the last parameter: in f(a, b), b has index 0 and a has 2 - 1 - 0 = 1. Gives -1
// outside a function and for other names.
int Symbols::paramIndex(const std::string& name) const {
  if (current_ < 0) return -1;
  const Function& f = functions_[current_];
  for (size_t k = 0; k < f.paramNames.size(); ++k)
    if (f.paramNames[k] == name) return static_cast<int>(f.paramNames.size() - 1 - k);
  return -1;
}

void Symbols::declareVariable(const std::string& name, const std::u16string& sizeText) {
  // A visible global blocks the name inside a function too, so a local cannot shadow it. Locals of
  // finished functions do not, as endFunction has removed them from the map.
  if (findVisible(name)) {
    diag_.error(format("E1011 Variable already declared '%s'", name.c_str()));
    return;
  }
  if (paramIndex(name) >= 0) {
    diag_.error(format("E1030 var '%s' has same name as parameter", name.c_str()));
    return;
  }
  long size = textToLong(sizeText);
  if (size < 1 || size > kMaxSize) {
    diag_.error(format("E1013 Illegal size for '%s', range is 1 to %d", name.c_str(), kMaxSize));
    return;
  }
  if (size > limits_.maxStringLength)
    diag_.warning(format("Variable size %ld for '%s' is greater than MaxStringLength of %d", size,
                         name.c_str(), limits_.maxStringLength));
  // One sequence numbers globals and locals alike, from 0 to 32766, and endFunction gives no
  // numbers back. Past the end the error is raised, but the entry is still added with number 0, so
  // later uses of the name resolve.
  int number = nextVarNumber_++;
  if (number > kMaxVarNumber) {
    diag_.error(format("E1012 Too many local variables, max %d", kMaxVarNumber));
    nextVarNumber_ = 1;
    number = 0;
  }
  // Two bytes per character plus two more: size 5 adds 12. The sum is made in 64 bits so that
  // passing the 32-bit limit shows instead of wrapping.
  std::uint64_t total = std::uint64_t{dataSize_} + 2 * static_cast<std::uint64_t>(size) + 2;
  if (total > UINT32_MAX) {
    diag_.error("E1014 Too much variable storage required");
    dataSize_ = 0;
    return;
  }
  dataSize_ = static_cast<std::uint32_t>(total);
  noteStringLength(static_cast<size_t>(size));
  Variable v;
  v.name = name;
  v.size = static_cast<std::uint16_t>(size);
  v.number = number;
  v.local = inFunction();
  v.funcNr = currentFuncNr();
  // Taken before push_back, the size is the index that the new entry will get.
  visibleVars_[name] = vars_.size();
  vars_.push_back(std::move(v));
}

// Constants share the map with variables, so a name cannot be both at once, but they take no
// variable number and add nothing to dataSize_. An over-long value only earns a warning.
void Symbols::declareConstant(const std::string& name, const std::u16string& value) {
  if (findVisible(name)) {
    diag_.error(format("E1011 Variable already declared '%s'", name.c_str()));
    return;
  }
  if (value.size() > static_cast<size_t>(limits_.maxStringLength))
    diag_.warning(format("Const size %zu for '%s' is greater than MaxStringLength of %d",
                         value.size(), name.c_str(), limits_.maxStringLength));
  noteStringLength(value.size());
  Variable v;
  v.name = name;
  v.isConst = true;
  v.local = inFunction();
  v.value = value;
  v.funcNr = currentFuncNr();
  visibleVars_[name] = vars_.size();
  vars_.push_back(std::move(v));
}

void Symbols::declareArray(const std::string& name, const std::u16string& lowerText,
                           const std::u16string& upperText, const std::u16string& sizeText) {
  if (visibleArrays_.count(name)) {
    diag_.error(format("E1015 Array already declared '%s'", name.c_str()));
    return;
  }
  if (++arrayDeclarations_ > kMaxArrays + 1) {
    diag_.error(format("E1016 Too many arrays, max %d", kMaxArrays));
    arrayDeclarations_ = 0;
  }
  long lower = textToLong(lowerText);
  long upper = textToLong(upperText);
  // A negative lower bound would not survive the 8-bit field of the file.
  if (upper < lower || lower < 0 || lower > 255 || upper > 65535) {
    diag_.error(format("E1017 Illegal array bounds for '%s[]'", name.c_str()));
    return;
  }
  // Both bounds belong to the array: 1..3 gives 3 elements. The check above keeps the count
  // between 1 and 65536.
  std::uint64_t count = static_cast<std::uint64_t>(upper - lower + 1);
  arrayElements_ += static_cast<std::uint32_t>(count);
  long size = textToLong(sizeText);
  if (size < 1 || size > kMaxSize) {
    diag_.error(format("E1019 Illegal element size for '%s[]', range is 1 to %d", name.c_str(),
                       kMaxSize));
    return;
  }
  if (size > limits_.maxStringLength)
    diag_.warning(format("Element size %ld for '%s[]' is greater than MaxStringLength of %d", size,
                         name.c_str(), limits_.maxStringLength));
  // An element takes two bytes per character plus two: [1..3] of size 4 needs 2 * 5 * 3 = 30. One
  // array may take at most 2^31 bytes, and the total has to fit 32 bits.
  std::uint64_t bytes = 2 * (static_cast<std::uint64_t>(size) + 1) * count;
  if (bytes > (std::uint64_t{1} << 31) || dataSize_ + bytes > UINT32_MAX) {
    diag_.error("E1020 Too much variable storage required");
    dataSize_ = 0;
    return;
  }
  dataSize_ += static_cast<std::uint32_t>(bytes);
  noteStringLength(static_cast<size_t>(size));
  Array a;
  a.name = name;
  a.elemSize = static_cast<std::uint16_t>(size);
  a.lower = static_cast<int>(lower);
  a.upper = static_cast<int>(upper);
  a.scope = inFunction() ? 1 : 0;
  a.funcNr = currentFuncNr();
  visibleArrays_[name] = arrays_.size();
  arrays_.push_back(std::move(a));
}

// Gives null for a variable or an unknown name, without an error. The pointer goes into vars_, so
// use it before anything else is declared.
const std::u16string* Symbols::constantValue(const std::string& name) {
  Variable* v = findVisible(name);
  if (!v || !v->isConst) return nullptr;
  v->used = true;
  return &v->value;
}

// Run after the error for an unknown name, so that further uses in the same scope are not reported
// again. In a function the entry is local, and the next function reports the name afresh.
void Symbols::autoDeclare(const std::string& name) { declareVariable(name, u"1"); }

NameRef Symbols::readName(const std::string& name) {
  // Parameters are tried first and so hide a global variable or constant of the same name.
  int arg = paramIndex(name);
  if (arg >= 0) return {NameRef::Param, arg, nullptr};
  Variable* v = findVisible(name);
  if (!v) {
    diag_.error(format("E1035 Undefined identifier '%s'", name.c_str()));
    autoDeclare(name);
    v = findVisible(name);
    // The declaration can itself be refused, for instance when storage runs out; variable 0 is
    // given then.
    if (!v) return {NameRef::Var, 0, nullptr};
  }
  v->used = true;
  if (v->isConst) return {NameRef::Const, 0, &v->value};
  return {NameRef::Var, v->number, nullptr};
}

// Parameters are not looked up here. Assigning to one that has no variable of the same name raises
// E1035, then E1030 from declareVariable, and gives 0.
int Symbols::targetVariable(const std::string& name) {
  Variable* v = findVisible(name);
  if (v && v->isConst) {
    v->used = true;
    diag_.error(format("E1057 Illegal use of '%s'", name.c_str()));
    return 0;
  }
  if (!v) {
    diag_.error(format("E1035 Undefined variable '%s'", name.c_str()));
    autoDeclare(name);
    v = findVisible(name);
    if (!v) return 0;
  }
  v->used = true;
  return v->number;
}

// Unlike targetVariable, this accepts a parameter and gives its argument index.
NameRef Symbols::indirection(const std::string& name) {
  int arg = paramIndex(name);
  if (arg >= 0) return {NameRef::Param, arg, nullptr};
  Variable* v = findVisible(name);
  if (v && v->isConst) {
    v->used = true;
    diag_.error(format("E1057 Illegal use of constant '*%s'", name.c_str()));
    return {NameRef::Var, 0, nullptr};
  }
  if (!v) {
    diag_.error(format("E1035 Undefined identifier '%s'", name.c_str()));
    autoDeclare(name);
    v = findVisible(name);
    if (!v) return {NameRef::Var, 0, nullptr};
  }
  v->used = true;
  return {NameRef::Var, v->number, nullptr};
}

// The number is the array's index in arrays_, counted through the whole program. As 0 is also the
// first array's number, only the diagnostic tells a failure apart.
int Symbols::arrayNumber(const std::string& name) {
  auto it = visibleArrays_.find(name);
  if (it == visibleArrays_.end()) {
    diag_.error(format("E1036 Undefined array '%s[]'", name.c_str()));
    return 0;
  }
  return static_cast<int>(it->second);
}

// Growing functions_ may move its entries, which ends the life of pointers and references taken
// earlier; current_ survives because it is an index. With indexed false, the entry cannot be found
// by name.
Function& Symbols::newFunction(const std::string& name, bool indexed) {
  if (indexed) functionIndex_[name] = functions_.size();
  functions_.emplace_back();
  functions_.back().name = name;
  return functions_.back();
}

Function* Symbols::findFunction(const std::string& name) {
  auto it = functionIndex_.find(name);
  return it == functionIndex_.end() ? nullptr : &functions_[it->second];
}

// An entry left by an earlier call is reused, so its expected count survives for endParameters to
// compare. The function counts as defined only from there on.
Function* Symbols::defineFunction(const std::string& name, std::uint32_t offset, int fileNr,
                                  int line, bool isBuiltin) {
  functionsDefined_ = true;
  Function* f = nullptr;
  if (isBuiltin) {
    diag_.error(format("E1025 %s(), may not re-define a built-in function", name.c_str()));
  } else if ((f = findFunction(name)) && f->defined) {
    diag_.error(format("E1026 function already defined '%s'", name.c_str()));
    f = nullptr;
  }
  // A refused definition is still parsed, into an entry that no call finds.
  if (!f) f = &newFunction(name, !isBuiltin && !findFunction(name));
  f->offset = offset;
  f->params = 0;
  f->paramNames.clear();
  f->fileNr = fileNr;
  f->line = line;
  f->funcNr = nextFuncNr_++;
  current_ = static_cast<int>(f - functions_.data());
  // What the function declares lies past these two marks, so endFunction can skip the older
  // entries.
  firstLocalVar_ = vars_.size();
  firstLocalArray_ = arrays_.size();
  return f;
}

// Needs a function opened by defineFunction, since current_ serves as an index here. A refused
// parameter is not added, so it does not count in params.
void Symbols::addParameter(const std::string& name) {
  Function& f = functions_[current_];
  if (static_cast<int>(f.paramNames.size()) >= kMaxParams) {
    diag_.error(format("E1029 func %s(), too many parameters, max is %d", f.name.c_str(),
                       kMaxParams));
    return;
  }
  if (std::find(f.paramNames.begin(), f.paramNames.end(), name) != f.paramNames.end()) {
    diag_.error(format("E1030 func %s(), parameter '%s' duplicated", f.name.c_str(), name.c_str()));
    return;
  }
  f.paramNames.push_back(name);
  f.params = static_cast<int>(f.paramNames.size());
}

void Symbols::endParameters() {
  Function& f = functions_[current_];
  // From here on callFunction compares with params, so a recursive call in the body is measured by
  // the definition.
  f.defined = true;
  if (f.expected >= 0 && f.expected != f.params)
    diag_.error(format("E1027 %s() called with %d, defined with %d arguments", f.name.c_str(),
                       f.expected, f.params));
}

void Symbols::endFunction() {
  // Read first, because currentFuncNr gives 0 once current_ is cleared below.
  int funcNr = currentFuncNr();
  for (std::size_t k = firstLocalArray_; k < arrays_.size(); ++k) {
    Array& a = arrays_[k];
    if (a.scope == 1 && a.funcNr == funcNr) {
      // The entry stays, as array numbers are indices; only the name is freed for the next
      // function.
      a.scope = 2;
      visibleArrays_.erase(a.name);
    }
  }
  for (std::size_t k = firstLocalVar_; k < vars_.size(); ++k) {
    Variable& v = vars_[k];
    if (!v.local || v.funcNr != funcNr) continue;
    // Unused constants are passed over, and the totals grow even when the warning is switched off.
    if (!v.used && !v.isConst) {
      if (limits_.reportUnused)
        diag_.warning(format("Variable declared but not used '%s'", v.name.c_str()));
      ++unusedCount_;
      unusedBytes_ += v.size + 1;
    }
    v.local = false;
    // countUnusedGlobals skips entries that are not visible, so no local is counted twice.
    v.visible = false;
    visibleVars_.erase(v.name);
  }
  current_ = -1;
}

void Symbols::checkGotoLabels() {
  for (const Label& l : gotoLabels_) {
    if (l.defined) continue;
    Diagnostics::At scope(diag_, l.firstUse);
    diag_.error(format("Label '%s' used in 'goto' but not defined", l.name.c_str()));
  }
  // Emptying the list ends the labels' scope: the next body can use the same names without meeting
  // old offsets or E1055.
  gotoLabels_.clear();
}

// Does not set current_, so declarations in the program body are treated as global.
void Symbols::defineProgram(std::uint32_t offset, int fileNr, int line) {
  Function& f = newFunction("program", true);
  f.defined = true;
  f.offset = offset;
  f.funcNr = nextFuncNr_++;
  f.fileNr = fileNr;
  // The line before the given one, but at least 1: 5 gives 4, and 1 stays 1.
  f.line = std::max(1, line - 1);
}

// Opens a scope as defineFunction does, which lasts until endFunction, but the entry is defined at
// once. A second handler is reported and kept out of functionIndex_, so the name goes on finding
// the first.
Function* Symbols::defineSignal(std::uint32_t offset, int fileNr, int line) {
  functionsDefined_ = true;
  bool again = findFunction("onsignal") != nullptr;
  if (again) diag_.error("E1052 'onsignal/onhangup' function already defined");
  if (offset == 0) diag_.error("E1054 'onsignal/onhangup' offset zero");
  Function& f = newFunction("onsignal", !again);
  f.defined = true;
  f.isSignal = true;
  f.offset = offset;
  f.funcNr = nextFuncNr_++;
  f.fileNr = fileNr;
  f.line = line;
  current_ = static_cast<int>(functions_.size() - 1);
  firstLocalVar_ = vars_.size();
  firstLocalArray_ = arrays_.size();
  return &f;
}

// The first call of an unknown function fixes the expected count: f(1) followed by f(1, 2) raises
// E1023, and endParameters later holds the definition to 1. After a mismatch the entry is still
// returned.
Function* Symbols::callFunction(const std::string& name, int argCount) {
  if (argCount > kMaxParams) {
    diag_.error(format("E1021 %s() - called with %d args, max is %d", name.c_str(), argCount,
                       kMaxParams));
    return nullptr;
  }
  Function* f = findFunction(name);
  if (f && f->defined) {
    if (argCount != f->params)
      diag_.error(format("E1022 %s() called with %d, defined with %d args", name.c_str(), argCount,
                         f->params));
    return f;
  }
  if (!f) {
    f = &newFunction(name, true);
    f->expected = argCount;
    f->firstCall = {diag_.file(), diag_.line()};
  } else if (argCount != f->expected) {
    diag_.error(format("E1023 %s() called with %d, defined with %d args", name.c_str(), argCount,
                       f->expected));
  }
  return f;
}

// A new label may move the others, so do not keep a reference across calls that can add one.
Label& Symbols::gotoLabel(const std::string& name) {
  for (Label& l : gotoLabels_)
    if (l.name == name) return l;
  gotoLabels_.push_back(Label{name, false, 0, {}, -1, {}});
  return gotoLabels_.back();
}

Label& Symbols::jumpLabel(const std::string& name) {
  for (Label& l : jumpLabels_)
    if (l.name == name) return l;
  // The number is the position in jumpLabels_: the first label gets 0, the next 1.
  jumpLabels_.push_back(Label{name, false, 0, {}, static_cast<int>(jumpLabels_.size()), {}});
  return jumpLabels_.back();
}

// A second definition leaves the first offset in place.
bool Symbols::defineLabel(Label& label, std::uint32_t offset) {
  if (label.defined) {
    diag_.error(format("E1055 label already defined '%s'", label.name.c_str()));
    return false;
  }
  label.defined = true;
  label.offset = offset;
  return true;
}

// Must wait until the whole source is read, since a later use would still set the used flag.
void Symbols::countUnusedGlobals() {
  for (const Variable& v : vars_) {
    if (v.isConst || !v.visible || v.used || v.funcNr != 0) continue;
    ++unusedCount_;
    unusedBytes_ += v.size + 1;
    if (limits_.reportUnused)
      diag_.warning(format("Variable declared but not used '%s'", v.name.c_str()));
  }
}

}  // namespace qelc
