// The p-code interpreter: one instruction of one task per call.
#pragma once
#include "engine/task.h"

// Library-internal: the scheduler calls them without going through the
// dynamic symbol table.
[[gnu::visibility("hidden")]] void run_instruction(TaskContext* t);
// Runs up to n instructions of t while it is the only runnable task (as many
// passes of one instruction each would); returns how many ran.
[[gnu::visibility("hidden")]] std::uint32_t run_lone_task(TaskContext* t, std::uint32_t n);
// Whether this build's interpreter stops at line marks (the debugging
// build), so the loader keeps them on every path.
[[gnu::visibility("hidden")]] bool interpreter_keeps_line_marks();
const char* opcode_name(unsigned code);
