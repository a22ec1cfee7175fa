// Where the debug windows' run-control commands go: by default straight to
// the run's debugger server; the main frame may supply its own.
#pragma once
#include <cstdint>

#include "debugwinqt/debug_commands.h"

class RunControl {
 public:
  virtual ~RunControl() = default;
  // The server's result of the call the command makes (0 when none is made).
  virtual std::int32_t Command(DebugCommand command, std::int32_t task) = 0;
};

class ServerRunControl : public RunControl {
 public:
  std::int32_t Command(DebugCommand command, std::int32_t task) override;
};

// The state a task takes when a command sets it going; 0 when the command
// does not.
std::int32_t StateAfterCommand(DebugCommand command);
