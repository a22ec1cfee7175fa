// Per-task state of the debugger and the run control over tasks: pauses at
// line marks and where control goes back, steps, breakpoints, watched
// variables and the automatic breaks. Everything here runs on the engine
// thread.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "debugwire/dbg_types.h"

struct TaskContext;

namespace dbgengine {

// How a running task goes on: to the next line mark it reaches (StepInto;
// Pause too, or to where control next goes back, whichever comes first), to
// the next one in its own or an outer call (StepNext), or in an outer call
// (StepOut).
enum class RunMode : std::uint8_t { Run, Pause, StepInto, StepNext, StepOut };

struct Watch {
  unsigned var;
  std::u16string last;
};

struct TaskDebug {
  RunMode mode = RunMode::Run;
  std::uint32_t stepFrame = 0;  // the task's frame when the step began
  bool paused = false;          // stopped by the debugger at 'mark'
  std::uint32_t mark = 0;
  bool killed = false;          // ended by the debugger's kill
  std::vector<std::uint32_t> breakpoints;  // line marks, sorted
  std::vector<Watch> watches;
  bool Armed() const { return mode != RunMode::Run || !breakpoints.empty() || !watches.empty(); }
};

// The record of task n, made on first use; null for a number that names no
// task record of the engine.
TaskDebug* DebugOf(int n);
// The task of an export's number when it runs a program (not ended); null otherwise.
TaskContext* LiveTask(std::int32_t n);

// Run control. Results are dbg::DbgResult codes.
std::int32_t Resume(std::int32_t task, RunMode mode);
std::int32_t ResumeAll();
std::int32_t Pause(std::int32_t task);
std::int32_t PauseAll();
std::int32_t Kill(std::int32_t task);
std::int32_t Restart(std::int32_t task);
std::int32_t SetBreakpoint(const dbg::BreakpointSpec& spec);
std::int32_t ClearBreakpoint(const dbg::BreakpointSpec& spec);
std::int32_t ClearAllBreakpoints();
// The debugger's state of a task (dbg::DbgTaskState).
std::int32_t StateOf(int n);
// The next task the engine makes is held before its first line (1) or runs
// on (0), whatever NewTasksPaused says; -1 leaves it to the option again.
void HoldNextTask(int hold);

// The hooks (engine/debug_hooks.h, interp_hooks.h).
void OnLine(TaskContext* t, std::uint32_t mark);
// A pause asked for is taken where control goes back past no line mark
// (interp_hooks.h), shown at the line of the instruction it stops before.
bool OnBack(TaskContext* t, std::uint32_t to);
void OnTaskStarted(TaskContext* t);
void OnTaskEnded(TaskContext* t);
void OnBuiltinFailed(TaskContext* t, const char* text);
void OnTaskFailed(TaskContext* t, const char* text);
void OnTruncated(TaskContext* t, unsigned var);
void OnIndexRange(TaskContext* t, unsigned array, std::int32_t index);
void OnRestarted(TaskContext* t);

}  // namespace dbgengine
