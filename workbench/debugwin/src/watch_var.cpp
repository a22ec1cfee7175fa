/*
 * Identifies a watched variable or array element by its numbers and finds its names, size and
 * bounds in the task's symbols when first asked. The name, length and bounds getters go through
 * Resolve, which caches the outcome, while equality and value reads use the numbers alone. Without
 * symbols, the name is built from the numbers.
 */
#include "debugwin/watch_var.h"

#include "kx/kxfile.h"
#include "platform/text.h"

CWatchVar CWatchVar::Variable(std::int32_t task, std::int32_t var) {
  CWatchVar w;
  w.task_ = task;
  w.var_ = var;
  return w;
}

CWatchVar CWatchVar::Element(std::int32_t task, std::int32_t array, std::int32_t index) {
  CWatchVar w;
  w.task_ = task;
  w.array_ = array;
  w.index_ = index;
  w.isArray_ = true;
  return w;
}

// The cached symbols are left out, so a copy looks them up anew.
CWatchVar::CWatchVar(const CWatchVar& other)
    : var_(other.var_), array_(other.array_), task_(other.task_), index_(other.index_), isArray_(other.isArray_) {}

CWatchVar& CWatchVar::operator=(const CWatchVar& other) {
  // The temporary is an rvalue, so this relies on move assignment; binding to this operator again
  // would recurse.
  if (this != &other) *this = CWatchVar(other);
  return *this;
}

bool CWatchVar::operator==(const CWatchVar& other) const {
  if (isArray_ != other.isArray_ || task_ != other.task_) return false;
  return isArray_ ? array_ == other.array_ && index_ == other.index_ : var_ == other.var_;
}

void CWatchVar::NameWithoutSymbols() {
  display_ = isArray_ ? plat::FormatW(u"Array%d[%d]", array_, index_) : plat::FormatW(u"Var%d", var_);
}

bool CWatchVar::Resolve(TaskFiles& files) {
  if (tried_) return resolved_;
  // Set before the lookup, so a failure is remembered too and later calls keep the fallback name.
  tried_ = true;
  CKxFile* kx = files.TaskKxFile(task_);
  bool found = false;
  if (kx && isArray_) {
    kx::ArraySymbol a;
    if ((found = kx->GetArrayInfo(array_, a))) {
      base_ = a.name;
      // The width of 3 keeps text order numeric for indexes 0 to 999: "arr[  2]" sorts before
      // "arr[ 10]".
      display_ = plat::FormatW(u"%s[%3d]", a.name.c_str(), index_);
      length_ = a.elemSize;
      first_ = a.lower;
      last_ = a.upper;
      func_ = a.func;
    }
  } else if (kx) {
    kx::VarSymbol v;
    if ((found = kx->GetVarInfo(var_, v))) {
      base_ = display_ = v.name;
      length_ = v.size;
      func_ = v.func;
    }
  }
  if (!found) {
    NameWithoutSymbols();
    return false;
  }
  kx::FuncSymbol f;
  funcName_ = kx->GetFuncInfo(func_, f) ? f.name : u"?";
  resolved_ = true;
  return true;
}

std::u16string CWatchVar::GetName(TaskFiles& files) {
  Resolve(files);
  return display_;
}

std::u16string CWatchVar::GetBaseName(TaskFiles& files) {
  Resolve(files);
  return base_;
}

std::u16string CWatchVar::GetFunctionName(TaskFiles& files) {
  Resolve(files);
  return funcName_;
}

std::int32_t CWatchVar::GetLength(TaskFiles& files) {
  Resolve(files);
  return length_;
}

bool CWatchVar::GetBounds(TaskFiles& files, std::int32_t& first, std::int32_t& last) {
  // True means that symbols were found, not that this is an array; Resolve sets the bounds in its
  // array branch only.
  bool ok = Resolve(files);
  first = first_;
  last = last_;
  return ok;
}

bool CWatchVar::GetValueText(DebugCalls& calls, std::u16string& text) const {
  std::int32_t rc = isArray_ ? calls.ArrayValue(task_, array_, index_, text) : calls.VarValue(task_, var_, text);
  if (rc == 0) return true;
  text = plat::FormatW(u"(Error %d getting value)", rc);
  return false;
}
