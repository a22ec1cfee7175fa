// The hooks inside the interpreter of the debugging build (interpreter.cpp
// compiled with QEL_DEBUG_HOOKS into libengined). libengine's interpreter
// has none of them. They run on the engine thread; the debugger sets them.
#pragma once
#include <atomic>
#include <cstdint>

struct TaskContext;

struct InterpHooks {
  // At the line mark at 'mark', before the line runs (the task's counter is
  // already past the mark). The hook may stop the task there.
  void (*line)(TaskContext* t, std::uint32_t mark);
  // A store into variable 'var' was cut to the variable's length.
  void (*truncated)(TaskContext* t, unsigned var);
  // An element outside array 'array''s bounds was asked for.
  void (*index_range)(TaskContext* t, unsigned array, std::int32_t index);
  // The task went back to the start of its program.
  void (*restarted)(TaskContext* t);
  // Control goes back to 'to', at or before the step that ran (a loop's
  // jump back, a call or a return to an earlier place), before the step
  // there runs. The hook may stop the task there (true): a loop that
  // passes no line mark still stops.
  bool (*back)(TaskContext* t, std::uint32_t to);
};

// Defined by the debugging build's interpreter. The line and back hooks run
// only while 'attention' is set: without breakpoints, steps, pauses or
// watches a line mark or a step costs a test of it.
[[gnu::visibility("hidden")]] extern InterpHooks g_interp_hooks;
[[gnu::visibility("hidden")]] extern std::atomic<bool> g_interp_attention;
