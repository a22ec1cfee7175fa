// The debugger's commands on a task, by their command numbers, with the
// menu texts the windows show; and what the windows need of the run.
#pragma once
#include <QString>

#include "debugwin/breakpoint_list.h"
#include "debugwin/debug_calls.h"
#include "debugwin/watch_var.h"
#include "wbshell/text_colors.h"

class CVedDoc;

enum class DebugCommand : int {
  ToggleBreakpoint = 32776,
  StepInto = 32779,
  StepOut = 32780,
  Resume = 32783,
  Pause = 32800,
  StepNext = 32801,
  CallStack = 32804,
  Inspect = 32806,
  Kill = 32852,
  Restart = 32853,
  NextStatement = 32894,
};

struct DebugCommandText {
  DebugCommand command;
  const char* menuText;
};

// The source window's context menu, in order; a null text is a separator.
inline constexpr DebugCommandText kSourceMenu[] = {
    {DebugCommand::NextStatement, "Next &Statement"},
    {DebugCommand::CallStack, "&Call Stack..."},
    {DebugCommand::Inspect, "&Inspect Variable..."},
    {DebugCommand::NextStatement, nullptr},
    {DebugCommand::ToggleBreakpoint, "&Toggle Breakpoint"},
    {DebugCommand::NextStatement, nullptr},
    {DebugCommand::Pause, "&Pause"},
    {DebugCommand::Resume, "&Resume"},
    {DebugCommand::Restart, "Re&start"},
    {DebugCommand::NextStatement, nullptr},
    {DebugCommand::StepNext, "Step &Next"},
    {DebugCommand::StepInto, "Step &Into"},
    {DebugCommand::StepOut, "Step &Out"},
    {DebugCommand::NextStatement, nullptr},
    {DebugCommand::Kill, "&Kill Task"},
};

class DebugWindowHost {
 public:
  virtual ~DebugWindowHost() = default;
  virtual const wb::TextColors& Colours() = 0;
  virtual BreakpointList& Breakpoints() = 0;
  virtual DebugCalls& Calls() = 0;
  virtual TaskFiles& Files() = 0;
  virtual void Command(DebugCommand command, std::int32_t task) = 0;
  virtual void ShowStatus(const QString& text) = 0;
  virtual void SourceViewClosed(CVedDoc& doc) = 0;
};
