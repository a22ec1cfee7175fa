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
// Whether a command's result means the run has lost its server: a failed
// call, or any failure of a call that sets a task going or stops it.
bool LosesServer(DebugCommand command, std::int32_t result);
