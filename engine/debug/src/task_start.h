// Tasks the debugger starts: a program by name with its arguments.
#pragma once
#include <cstdint>

namespace dbgengine {

// 'hold' 1: held before its first line; 0: runs; -1: as NewTasksPaused
// says. 0, dbg::kDbgBadArgs, or the engine's load and start errors.
std::int32_t StartTask(const char16_t* name, std::int32_t count, const char16_t* const* args, int hold);

}  // namespace dbgengine
