// debugsvr's command line: a token after "-" or "/", anywhere, compared
// without regard to case: "RegServer" or "R" registers, "UnregServer" or
// "U" removes the registration; with neither the program serves.
#pragma once

namespace debugsvr {

enum class Action { Serve, Register, Unregister };
Action ParseSwitches(int argc, const char* const* argv);

}  // namespace debugsvr
