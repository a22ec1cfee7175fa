// What the debugger above the core learns of tasks and builtins. The core
// calls up only through these: the debugging build sets them when it is
// loaded, and without them (libengine) a call costs a test of a pointer.
#pragma once

struct TaskContext;

struct DebugHooks {
  // A task was made and is about to run its first instruction.
  void (*task_started)(TaskContext* t);
  // A task ended (its record is free again).
  void (*task_ended)(TaskContext* t);
  // A builtin of task t reported an error (its text as the log line gives it).
  void (*builtin_failed)(TaskContext* t, const char* text);
  // An error of the run ends task t (its log line's text); the task stops next.
  void (*task_failed)(TaskContext* t, const char* text);
  // True while a debugger holds the engine: it keeps running when its last
  // task ends, for the tasks the debugger may still load.
  bool (*holds_engine)();
};

// Null removes them.
void set_debug_hooks(const DebugHooks* hooks);

void debug_task_started(TaskContext* t);
void debug_task_ended(TaskContext* t);
void debug_builtin_failed(TaskContext* t, const char* text);
void debug_task_failed(TaskContext* t, const char* text);
bool debug_holds_engine();
