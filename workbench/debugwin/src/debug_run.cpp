/*
 * Owns the programs and tasks of a debugging session and brings them, the task tree and the task
 * bar in line with a received task list. Both collections hold their objects by unique_ptr, so the
 * pointers given to the tree and to tasks stay good while the collections grow.
 */
#include "debugwin/debug_run.h"

#include "debugwire/dbg_types.h"
#include "platform/text.h"

CPymProg& DebugRun::FindOrAddProgram(const std::u16string& name) {
  // The probe applies the constructor's change to the first letter, so both sides of the
  // comparison have the same form.
  CPymProg probe(name);
  for (auto& p : programs_)
    if (plat::U16ICompare(p->Name(), probe.Name()) == 0) return *p;
  programs_.push_back(std::make_unique<CPymProg>(name));
  programs_.back()->LoadSymbols();
  return *programs_.back();
}

CDebugTask* DebugRun::Task(std::int32_t number) {
  for (auto& t : tasks_)
    if (t->number == number) return t.get();
  return nullptr;
}

std::vector<CDebugTask*> DebugRun::Tasks() {
  std::vector<CDebugTask*> out;
  for (auto& t : tasks_) out.push_back(t.get());
  return out;
}

CDebugTask& DebugRun::FindOrAddTask(std::int32_t number) {
  if (CDebugTask* t = Task(number)) return *t;
  tasks_.push_back(std::make_unique<CDebugTask>());
  tasks_.back()->number = number;
  return *tasks_.back();
}

CKxFile* DebugRun::TaskKxFile(std::int32_t task) {
  CDebugTask* t = Task(task);
  return t && t->program && t->program->SymbolsLoaded() ? &t->program->File() : nullptr;
}

void DebugRun::ApplyTaskList(const kdm::TaskList& list, TaskTree& tree, TaskBar& bar) {
  std::vector<CPymProg*> programs;
  for (const auto& name : list.programs) {
    // Programs go into the tree before the tasks, because a task item can only be inserted under
    // an existing program item.
    programs.push_back(&FindOrAddProgram(name));
    tree.InsertProgram(*programs.back());
  }
  for (std::size_t i = 0; i < list.tasks.size(); ++i) {
    const kdm::TaskEntry& entry = list.tasks[i];
    // A task's number is its position in the list.
    CDebugTask& task = FindOrAddTask(static_cast<std::int32_t>(i));
    task.SetState(entry.state);
    bool named = entry.program >= 0 && static_cast<std::size_t>(entry.program) < programs.size();
    bool gone = entry.state == dbg::kTaskNone || entry.state == dbg::kTaskStopped;
    task.program = named && !gone ? programs[static_cast<std::size_t>(entry.program)] : nullptr;
    // This must follow SetState, which resets the offset for states other than paused.
    if (entry.state == dbg::kTaskPaused) task.stopOffset = entry.offset - kdm::kPausedOffsetBias;
    tree.UpdateTaskItem(task);
  }
  bar.ClearTasks();
  for (auto& t : tasks_)
    if (t->state != dbg::kTaskNone && t->state != dbg::kTaskStopped) bar.AddTask(*t);
  bar.Refresh();
}
