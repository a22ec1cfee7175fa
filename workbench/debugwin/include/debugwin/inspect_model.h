// The "Inspect Variable" dialog without its widgets: a task's variable or
// array chosen by scope, function and name, its value, and the watches and
// variable-change breakpoints set or removed on it.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "debugwin/breakpoint_list.h"
#include "debugwin/inspect_range.h"
#include "debugwin/watch_list.h"

enum class InspectScope { Task = 0, Function = 1 };
enum class InspectType { Var = 0, Array = 1 };
enum class InspectElements { All = 0, One = 1, Range = 2 };

struct InspectName {
  std::u16string name;
  std::int32_t number;
};

struct InspectButtons {
  bool startWatch = false, endWatch = false;
  bool setShown = false, clearShown = false;
};

class InspectModel {
 public:
  InspectModel(std::int32_t task, TaskFiles& files, WatchList& watches, BreakpointList& breakpoints,
               DebugCalls& calls);

  // False without a program file for the task. Lists the functions, starts
  // on the named one (variables, all elements) and fills the names.
  bool Open(const std::u16string& initialFunction);
  // The names of the chosen function and type, sorted; the first chosen;
  // element and range back to 0 and 0 to 255.
  void FillNames();
  // Scope Task stands for the program body.
  void SetScope(InspectScope scope);
  // A name chosen from the list: element and range back to 0 and 0 to 255.
  void ChooseName(int index);
  // Element and range within the chosen array's bounds.
  void Clamp();

  const std::vector<std::u16string>& Functions() const { return functions_; }
  const std::vector<InspectName>& Names() const { return names_; }
  // The variable, or the one array element, the dialog stands on.
  std::optional<CWatchVar> Current() const;
  // The current entry's value; none without one.
  std::optional<std::u16string> Value() const;
  InspectButtons Buttons() const;
  // Element edits: enabled for an array with a name listed, by the choice.
  bool ElementsEnabled() const;

  void StartWatch() { Watch(true); }
  void EndWatch() { Watch(false); }
  void SetBreakpoint();
  void ClearBreakpoint();
  bool WatchChanged() const { return watchChanged_; }

  InspectScope scope = InspectScope::Function;
  std::u16string function;
  InspectType type = InspectType::Var;
  int selected = -1;  // into Names()
  InspectElements elements = InspectElements::All;
  std::int32_t one = 0;
  ElementRange range{0, 0};

 private:
  void Watch(bool on);
  bool AnyElementWatched(bool watched) const;

  std::int32_t task_;
  TaskFiles& files_;
  WatchList& watches_;
  BreakpointList& breakpoints_;
  DebugCalls& calls_;
  std::vector<std::u16string> functions_;
  std::vector<InspectName> names_;
  bool watchChanged_ = false;
};
