// The call generator's side of the control commands and of the board's life.
#pragma once
#include <string>

#include "control/command.h"

namespace simboard {

// "calls", "calls-report" and "calls-stop": the reply ("ok ..." or "error: ...").
std::string RunCallsCommand(const Command& command);
// The board was rebuilt: the callers and their timers are gone.
void ForgetCalls();

}  // namespace simboard
