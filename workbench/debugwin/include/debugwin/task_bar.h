// The "Debug Status" bar's task choice without its widget: a list of tasks
// kept sorted by text and the current task, chosen as the nearest listed
// task when the one asked for is not there.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "debugwin/debug_program.h"

struct TaskBarEntry {
  std::int32_t task;
  std::u16string text;  // "%3d   %s"
};

class TaskBar {
 public:
  void ClearTasks();
  void AddTask(const CDebugTask& task);
  // Makes 'task' current (adding "%3d   ???" when it is not listed); -1 or
  // an empty list leaves none.
  void SelectTask(std::int32_t task);
  // Selects the listed task nearest to the current one.
  void Refresh();
  // The task typed into the box, read as a number, chosen as Refresh does.
  void ChooseTyped(const std::u16string& text);

  std::int32_t NearestTask(std::int32_t task) const;
  std::int32_t Current() const { return current_; }
  bool Enabled() const { return !entries_.empty(); }
  const std::vector<TaskBarEntry>& Entries() const { return entries_; }

 private:
  void Insert(TaskBarEntry entry);

  std::vector<TaskBarEntry> entries_;
  std::int32_t current_ = -1;
  bool selecting_ = false;
};
