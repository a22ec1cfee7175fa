// The call stack of a debug event with each frame's function and source
// position looked up in the task's program, and what the event's dialog
// shows by the event's kind.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "debugwin/debug_run.h"
#include "debugwire/kdm.h"

struct CCallStackFrame {
  bool hasSymbols = false;
  int function = -1;
  std::u16string functionName = u"?";
  int file = -1;
  std::u16string fileName;
  int line = 0;
  std::vector<std::u16string> args;

  std::u16string PositionText() const;  // "%s(%d)" or "?(?)"
  std::u16string CallText() const;      // "name(a,b)"
};

struct CCallStack {
  std::int32_t task = 0, number = 0, index = 0;
  std::uint32_t kind = 0;
  std::u16string text;
  std::vector<CCallStackFrame> frames;
};

// 'listed' says whether the task has an item in the Tasks window.
CCallStack BuildCallStack(const kdm::DebugEvent& event, DebugRun& run, bool listed);

struct CallStackLook {
  std::u16string caption, text;
  std::int32_t option = 0;  // the option whose check box is shown, 0 none
};

// Nothing for a kind the dialog does not show.
std::optional<CallStackLook> LookOfCallStack(CCallStack& stack, DebugRun& run);
