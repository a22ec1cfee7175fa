// Generates a large program of typical statements in the QEL language and
// the same shapes in Lua, for throughput comparisons.
#pragma once
#include <string>

namespace qelbench {

// A program of about `lines` lines; `lua` selects the Lua rendering.
std::string generateProgram(int lines, bool lua);

}  // namespace qelbench
