/*
 * Maps each listed debugger command to the client call that carries it out, the task state that
 * follows and the way to read a failure. ServerRunControl sends the command, and LosesServer and
 * StateAfterCommand interpret it from the same table.
 */
#include "debugwinqt/run_control.h"

#include "debugger/debug_client.h"
#include "debugwire/dbg_types.h"

namespace {

struct CommandCall {
  DebugCommand command;
  std::int32_t (*call)(std::int32_t task);
  std::int32_t stateAfter;
  bool runControl;  // any nonzero answer means the runtime is out of reach
};

constexpr CommandCall kCommandCalls[] = {
    {DebugCommand::Pause, DebugBreakTask, 0, true},
    {DebugCommand::Resume, DebugResumeTask, dbg::kTaskExecuting, true},
    {DebugCommand::StepNext, DebugStepNext, dbg::kTaskSteppingNext, true},
    {DebugCommand::StepInto, DebugStepInto, dbg::kTaskSteppingInto, true},
    {DebugCommand::StepOut, DebugStepOut, dbg::kTaskSteppingOut, true},
    {DebugCommand::Restart, DebugRestartTask, dbg::kTaskExecuting, true},
    {DebugCommand::Kill, DebugKillTask, 0, true},
    {DebugCommand::CallStack, DebugGetStack, 0, false},
};

const CommandCall* FindCall(DebugCommand command) {
  for (const CommandCall& c : kCommandCalls)
    if (c.command == command) return &c;
  return nullptr;
}

}  // namespace

std::int32_t ServerRunControl::Command(DebugCommand command, std::int32_t task) {
  const CommandCall* c = FindCall(command);
  return c ? c->call(task) : dbg::kDbgBadArgs;
}

// For a run control command such as Pause, any result but kDbgOk counts as a lost server; for
// CallStack and commands outside the table only kDbgCallFailed does.
bool LosesServer(DebugCommand command, std::int32_t result) {
  const CommandCall* c = FindCall(command);
  return result == dbg::kDbgCallFailed || (c && c->runControl && result != dbg::kDbgOk);
}

std::int32_t StateAfterCommand(DebugCommand command) {
  const CommandCall* c = FindCall(command);
  // Unlisted commands give 0, the same as Pause and Kill.
  return c ? c->stateAfter : 0;
}
