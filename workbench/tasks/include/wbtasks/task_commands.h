// The debugger's task commands of the main window: their numbers and menu
// texts, when each is enabled for the current task, and what each does: a
// new state for the task, then the debugger's call. A failed call ends the
// run with the lost-communication message.
#pragma once
#include <string>
#include <vector>

namespace wb {

class CDebugTaskList;

enum class TaskCall { Break, Resume, StepNext, StepInto, StepOut, Kill, Restart, CallStack, NextStatement, InspectVariable };

enum TaskCommand : int {
  kCmdPause = 32800,
  kCmdResume = 32783,
  kCmdStepNext = 32801,
  kCmdStepInto = 32779,
  kCmdStepOut = 32780,
  kCmdKillTask = 32852,
  kCmdRestartTask = 32853,
  kCmdCallStack = 32804,
  kCmdNextStatement = 32894,
  kCmdInspectVariable = 32806,
};

struct TaskCommandDef {
  int command;
  const char* text;
  TaskCall call;
  int newState;  // -1: the state stays
};
const std::vector<TaskCommandDef>& TaskCommands();
const TaskCommandDef* FindTaskCommand(int command);

bool TaskCommandEnabled(int command, const CDebugTaskList& tasks);

// What the debugger does for a task; false when the runtime could not be
// reached.
class TaskCaller {
 public:
  virtual ~TaskCaller() = default;
  virtual bool CallTask(TaskCall call, int task) = 0;
  // The run has lost its runtime: the message is shown, debugging ends.
  virtual void LostCommunication(const std::string& text) = 0;
};

constexpr const char kLostCommunication[] =
    "The workbench Debugger has lost communication with the QEL Runtime. workbench Debugger cannot continue.";

// Runs a command on the current task; false when it did nothing or failed.
bool RunTaskCommand(int command, CDebugTaskList& tasks, TaskCaller& caller);

}  // namespace wb
