#include "debugwinqt/run_control.h"

#include "debugger/debug_client.h"
#include "debugwire/dbg_types.h"

namespace {

struct CommandCall {
  DebugCommand command;
  std::int32_t (*call)(std::int32_t task);
  std::int32_t stateAfter;
};

constexpr CommandCall kCommandCalls[] = {
    {DebugCommand::Pause, DebugBreakTask, 0},
    {DebugCommand::Resume, DebugResumeTask, dbg::kTaskExecuting},
    {DebugCommand::StepNext, DebugStepNext, dbg::kTaskSteppingNext},
    {DebugCommand::StepInto, DebugStepInto, dbg::kTaskSteppingInto},
    {DebugCommand::StepOut, DebugStepOut, dbg::kTaskSteppingOut},
    {DebugCommand::Restart, DebugRestartTask, dbg::kTaskExecuting},
    {DebugCommand::Kill, DebugKillTask, 0},
    {DebugCommand::CallStack, DebugGetStack, 0},
};

const CommandCall* FindCall(DebugCommand command) {
  for (const CommandCall& c : kCommandCalls)
    if (c.command == command) return &c;
  return nullptr;
}

}  // namespace

std::int32_t ServerRunControl::Command(DebugCommand command, std::int32_t task) {
  const CommandCall* c = FindCall(command);
  return c ? c->call(task) : 0;
}

std::int32_t StateAfterCommand(DebugCommand command) {
  const CommandCall* c = FindCall(command);
  return c ? c->stateAfter : 0;
}
