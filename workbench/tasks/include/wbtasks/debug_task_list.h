// The runtime's tasks and programs as the debugger last reported them, and
// the current task. A snapshot replaces the tasks and adds the programs it
// names; programs are found by name without regard to case. The debugger's
// windows follow through the hooks.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "debugwire/kdm.h"
#include "wbtasks/debug_task.h"

namespace wb {

struct TaskBarEntry {
  int task;
  std::string text;  // "%3d   %s": number and program name
};

class CDebugTaskList {
 public:
  // A program was added (the task tree shows it); a task changed.
  std::function<void(CPymProg& program)> onProgram;
  std::function<void(const CDebugTask& task)> onTask;
  // The current-line mark at 'offset' of the task's program is to go.
  std::function<void(const CDebugTask& task, int offset)> onStopMarkCleared;
  // Another task became current (-1: none); the bar and tree follow.
  std::function<void(int task)> onSelect;

  // A snapshot block: i16 programs, i16 tasks, the program paths, the task
  // entries. One whose counts pass its length is dropped with a log line,
  // the lists unchanged; false then.
  bool OnTaskListBlock(std::span<const std::uint8_t> block);
  void Apply(const kdm::TaskList& list);
  void Clear();

  // Null, 0, false or "?" when the task or its program is missing.
  CDebugTask* GetDebugTask(int task);
  const CDebugTask* GetDebugTask(int task) const;
  bool IsTaskAtBreak(int task) const;
  bool CanStepOut(int task) const;
  int GetDebugTaskState(int task) const;
  std::string GetDebugTaskName(int task) const;
  CKxFile* GetDebugTaskKxFile(int task) const;
  bool TaskOffsetToSource(int task, int offset, int& file, int& line) const;
  // The line mark below the offset, else the one above it.
  bool GetNearestMarkOffset(int task, int offset, int& out) const;

  CPymProg* FindProgram(const std::string& name) const;
  int current() const { return current_; }
  // The current task's program is open for reading.
  bool CurrentDebuggable() const;
  // Makes a task current; -1, and a call made from inside another, do nothing.
  void SelectDebugTask(int task);
  // Stores a task's new state and makes it current; leaving the pause clears
  // the mark of the line it stopped at.
  void SetTaskState(int task, int state);
  // A stop message: the task paused at the line mark; it has a caller (a
  // step out is possible) when it stands inside a function.
  void OnTaskStopped(int task, int markOffset, bool inFunction);

  // The Current Task bar's list: tasks that are neither gone nor stopped.
  std::vector<TaskBarEntry> BarEntries() const;
  std::size_t programCount() const { return programs_.size(); }
  std::size_t taskCount() const { return tasks_.size(); }

 private:
  CPymProg& ProgramNamed(const std::string& name);

  std::map<std::string, std::unique_ptr<CPymProg>> programs_;  // by lower-case name
  std::map<int, CDebugTask> tasks_;
  int current_ = -1;
  bool selecting_ = false;
};

}  // namespace wb
