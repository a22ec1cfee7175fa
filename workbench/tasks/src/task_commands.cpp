/*
 * Maps menu command ids to task calls and runs them on the current task. One table supplies the
 * label, the call and the state to enter; the enable check depends on the task's present state,
 * and running a command repeats that check before changing anything. Lost communication is
 * reported only when the call itself fails, not when the command is refused.
 */
#include "wbtasks/task_commands.h"

#include "wbtasks/debug_task_list.h"

namespace wb {

const std::vector<TaskCommandDef>& TaskCommands() {
  static const std::vector<TaskCommandDef> kCommands = {
      {kCmdPause, "&Pause\tF7", TaskCall::Break, kTaskSteppingInto},
      {kCmdResume, "&Resume\tCtrl+F7", TaskCall::Resume, kTaskExecuting},
      {kCmdStepNext, "Step &Next\tF10", TaskCall::StepNext, kTaskSteppingNext},
      {kCmdStepInto, "Step &Into\tF11", TaskCall::StepInto, kTaskSteppingInto},
      {kCmdStepOut, "Step &Out\tShift + F11", TaskCall::StepOut, kTaskSteppingOut},
      {kCmdKillTask, "&Kill Task", TaskCall::Kill, kTaskKilled},
      {kCmdRestartTask, "Re&start Task", TaskCall::Restart, kTaskExecuting},
      {kCmdCallStack, "&Call Stack...", TaskCall::CallStack, -1},
      {kCmdNextStatement, "&Next Statement", TaskCall::NextStatement, -1},
      {kCmdInspectVariable, "&Inspect Variable...", TaskCall::InspectVariable, -1},
  };
  return kCommands;
}

const TaskCommandDef* FindTaskCommand(int command) {
  for (const TaskCommandDef& def : TaskCommands())
    if (def.command == command) return &def;
  return nullptr;
}

bool TaskCommandEnabled(int command, const CDebugTaskList& tasks) {
  int task = tasks.current();
  bool exists = tasks.GetDebugTask(task) != nullptr;
  int state = tasks.GetDebugTaskState(task);
  bool paused = state == kTaskPaused;
  switch (command) {
    // Stepping into is left out because Pause itself requests that state, so a second Pause stays
    // disabled until the state changes.
    case kCmdPause: return state == kTaskExecuting || state == kTaskSteppingNext || state == kTaskSteppingOut;
    case kCmdResume:
    case kCmdStepNext:
    case kCmdStepInto:
    case kCmdRestartTask: return paused;
    case kCmdStepOut: return tasks.CanStepOut(task);
    case kCmdKillTask:
    case kCmdCallStack: return exists;
    case kCmdNextStatement: return tasks.CurrentDebuggable() && paused;
    case kCmdInspectVariable: return tasks.CurrentDebuggable();
    default: return false;
  }
}

bool RunTaskCommand(int command, CDebugTaskList& tasks, TaskCaller& caller) {
  const TaskCommandDef* def = FindTaskCommand(command);
  int task = tasks.current();
  if (!def || !TaskCommandEnabled(command, tasks) || !tasks.GetDebugTask(task)) return false;
  const int before = tasks.GetDebugTaskState(task);
  // The new state is set before the call, and entries with -1 skip this. Step Next on a paused
  // task sets kTaskSteppingNext; if the call fails, kTaskPaused is put back, provided the task can
  // still be found.
  if (def->newState >= 0) tasks.SetTaskState(task, def->newState);
  if (caller.CallTask(def->call, task)) return true;
  // The task did not go anywhere: the run ends from the state it was in.
  if (CDebugTask* record = tasks.GetDebugTask(task)) record->state = before;
  caller.LostCommunication(kLostCommunication);
  return false;
}

}  // namespace wb
