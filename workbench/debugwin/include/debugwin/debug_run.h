// The programs and tasks of a debugging run (the main frame's lists), kept
// up to date from each task list the runtime sends.
#pragma once
#include <memory>
#include <vector>

#include "debugwin/task_bar.h"
#include "debugwin/task_tree.h"
#include "debugwin/watch_var.h"
#include "debugwire/kdm.h"

class DebugRun : public TaskFiles {
 public:
  // The program of that name (any letter case), made and its symbols looked
  // for on first sight.
  CPymProg& FindOrAddProgram(const std::u16string& name);
  CDebugTask& FindOrAddTask(std::int32_t number);
  CDebugTask* Task(std::int32_t number);
  std::vector<CDebugTask*> Tasks();
  CKxFile* TaskKxFile(std::int32_t task) override;

  // Updates the records, the tree item by item and the task bar.
  void ApplyTaskList(const kdm::TaskList& list, TaskTree& tree, TaskBar& bar);

 private:
  std::vector<std::unique_ptr<CPymProg>> programs_;
  std::vector<std::unique_ptr<CDebugTask>> tasks_;
};
