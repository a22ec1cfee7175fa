/*
 * Holds the state behind inspecting one task's variables and arrays: the chosen function, the
 * sorted names in it, the selected name and the array elements meant. Open resets the choices and
 * calls FillNames, which must run again after function or type changes. Current turns the
 * selection into a single watch variable, and the value, button and breakpoint methods build on
 * it. Work on several elements goes through range instead.
 */
#include "debugwin/inspect_model.h"

#include <algorithm>

#include "kx/kxfile.h"
#include "kx/symbols.h"

namespace {

constexpr char16_t kProgramBody[] = u"program";
constexpr char16_t kNoName[] = u"?";
// A starting range that Clamp narrows to the bounds of the chosen array.
constexpr ElementRange kWholeRange{0, 255};

}  // namespace

InspectModel::InspectModel(std::int32_t task, TaskFiles& files, WatchList& watches, BreakpointList& breakpoints,
                           DebugCalls& calls)
    : task_(task), files_(files), watches_(watches), breakpoints_(breakpoints), calls_(calls) {}

bool InspectModel::Open(const std::u16string& initialFunction) {
  CKxFile* kx = files_.TaskKxFile(task_);
  // Without symbols nothing is changed, so an earlier state of the model survives a failed Open.
  if (!kx) return false;
  functions_.clear();
  for (int f = 0; f < kx->GetNrFuncs(); ++f) {
    kx::FuncSymbol symbol;
    if (kx->GetFuncInfo(f, symbol)) functions_.push_back(symbol.name.empty() ? kNoName : symbol.name);
  }
  std::sort(functions_.begin(), functions_.end());
  scope = InspectScope::Function;
  type = InspectType::Var;
  elements = InspectElements::All;
  one = 0;
  range = {0, 0};
  function = initialFunction;
  FillNames();
  return true;
}

void InspectModel::SetScope(InspectScope s) {
  scope = s;
  // Variables outside functions are looked up under this name, which replaces the function chosen
  // before.
  if (scope == InspectScope::Task) function = kProgramBody;
}

void InspectModel::FillNames() {
  names_.clear();
  selected = -1;
  CKxFile* kx = files_.TaskKxFile(task_);
  if (!kx) return;
  const int func = kx->FindFunc(function);
  if (type == InspectType::Array) {
    kx::ArraySymbol a;
    // The number kept with each name is its index in the symbol table, not its place in the list,
    // so sorting can't break later lookups.
    for (int n = 0; n < kx->GetNrArrays() && kx->GetArrayInfo(n, a); ++n)
      if (a.func == func) names_.push_back({a.name, n});
  } else {
    kx::VarSymbol v;
    for (int n = 0; n < kx->GetNrVars() && kx->GetVarInfo(n, v); ++n)
      if (v.func == func) names_.push_back({v.name, n});
  }
  std::stable_sort(names_.begin(), names_.end(),
                   [](const InspectName& a, const InspectName& b) { return a.name < b.name; });
  if (!names_.empty()) selected = 0;
  one = 0;
  range = kWholeRange;
}

void InspectModel::ChooseName(int index) {
  // An index outside the list means no selection, which the other methods test as selected < 0.
  selected = index >= 0 && index < static_cast<int>(names_.size()) ? index : -1;
  one = 0;
  range = kWholeRange;
  Clamp();
}

void InspectModel::Clamp() {
  if (type != InspectType::Array || selected < 0) return;
  const std::int32_t array = names_[static_cast<std::size_t>(selected)].number;
  // The single element is clamped as a range of one. With bounds 5 to 9, one goes from 0 to 5 and
  // the range 0 to 255 becomes 5 to 9.
  ElementRange element{one, one};
  if (ClampRange(files_, task_, array, element)) one = element.first;
  ClampRange(files_, task_, array, range);
}

std::optional<CWatchVar> InspectModel::Current() const {
  if (selected < 0) return std::nullopt;
  const std::int32_t number = names_[static_cast<std::size_t>(selected)].number;
  if (type == InspectType::Var) return CWatchVar::Variable(task_, number);
  if (elements == InspectElements::One) return CWatchVar::Element(task_, number, one);
  // Several elements have no single watch variable, so Value has nothing to show for them either.
  return std::nullopt;
}

std::optional<std::u16string> InspectModel::Value() const {
  std::optional<CWatchVar> current = Current();
  if (!current) return std::nullopt;
  std::u16string text;
  current->GetValueText(calls_, text);
  return text;
}

bool InspectModel::ElementsEnabled() const { return type == InspectType::Array && !names_.empty(); }

// Needs a valid selection, which Buttons checks first.
bool InspectModel::AnyElementWatched(bool watched) const {
  const std::int32_t array = names_[static_cast<std::size_t>(selected)].number;
  for (std::int32_t i = range.first; i <= range.last; ++i)
    if (watches_.Has(CWatchVar::Element(task_, array, i)) == watched) return true;
  return false;
}

InspectButtons InspectModel::Buttons() const {
  InspectButtons b;
  if (names_.empty() || selected < 0) return b;
  if (type == InspectType::Array && elements != InspectElements::One) {
    // Both buttons can be on at once, when some elements of the range are watched and others are
    // not.
    b.endWatch = AnyElementWatched(true);
    b.startWatch = AnyElementWatched(false);
    return b;
  }
  const std::optional<CWatchVar> current = Current();
  const bool watched = current && watches_.Has(*current);
  b.startWatch = !watched;
  b.endWatch = watched;
  if (type == InspectType::Var) {
    // Current always has a value here: the type is Var and a name is selected. SetBreakpoint and
    // ClearBreakpoint rely on the same two conditions.
    const bool breaks = breakpoints_.Has(CBreakpoint::VarChange(*current));
    b.setShown = !breaks;
    b.clearShown = breaks;
  }
  return b;
}

void InspectModel::Watch(bool on) {
  if (selected < 0) return;
  if (type == InspectType::Array && elements != InspectElements::One) {
    // Clamping here also updates the model's own range, not just the copy that WatchRange
    // receives.
    Clamp();
    WatchRange(watches_, files_, task_, names_[static_cast<std::size_t>(selected)].number, range, on);
  } else if (std::optional<CWatchVar> current = Current()) {
    if (on)
      watches_.Add(*current);
    else
      watches_.Remove(*current);
  }
  watchChanged_ = true;
}

void InspectModel::SetBreakpoint() {
  if (type != InspectType::Var || selected < 0) return;
  const CBreakpoint bp = CBreakpoint::VarChange(*Current());
  if (!breakpoints_.Has(bp)) breakpoints_.Add(bp);
}

void InspectModel::ClearBreakpoint() {
  if (type != InspectType::Var || selected < 0) return;
  breakpoints_.Remove(CBreakpoint::VarChange(*Current()));
}
