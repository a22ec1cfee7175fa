// The R4 line table of the direct board builtins: which task uses and which
// waits on each voice line, with the line's per-call settings. Lines are
// numbered from 1; the table is empty until a step sets the board up, and
// everything here runs on the engine thread.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/task.h"

struct R4Line {
  TaskContext* waitingTask = nullptr;
  TaskContext* usingTask = nullptr;
  std::uint16_t transitionsSeen = 0;
  std::int32_t playFile = -1;     // background play, or the file a waiting operation closes
  std::uint8_t toneTime = 0;
  std::uint8_t toneInterrupt = 0;
  std::uint16_t interruptMask = 0;
  char digits[32] = {};
  char termDigit = 0;
  std::uint32_t flags = 0;        // kLineTransitionWait, kLineLoopInterrupt, kLineTrace
  std::uint32_t lastEvent = 0;
  std::uint32_t eventData = 0;
  std::vector<char> typedDigits;  // 64 digits then 64 types, once asked for
  std::vector<std::uint16_t> toneOn, toneOff;
  std::uint32_t awaitedTransitions = 0;
};

constexpr std::uint32_t kLineTransitionWait = 0x1, kLineLoopInterrupt = 0x2, kLineTrace = 0x4;

struct R4Lines {
  bool dialogicPresent = false;
  bool warnedOnce = false;
  std::vector<R4Line> lines;   // element 0 unused
  unsigned count() const { return lines.empty() ? 0 : static_cast<unsigned>(lines.size() - 1); }
  R4Line* line(unsigned n) { return n >= 1 && n <= count() ? &lines[n] : nullptr; }
};
R4Lines& r4_lines();

// The current task waits for an event on the line: 0, or 7 after the error.
int suspterm_line(unsigned line);
// A hang-up of the line goes to its using task: 0, or 7 for no such line.
int sc_hangup_line(unsigned line);
// The line the task waits on, else the line it uses, else 0.
unsigned sc_task_line(const TaskContext* t);
// The line the task took with sc_use, 0 for none.
unsigned sc_used_line(const TaskContext* t);
// At a task's end: it no longer uses its line.
void sc_release_task_line(int task);
// The task leaves the line it waits on (resumed elsewhere).
void sc_clear_line_wait(unsigned line);
void BiScOnPymStop();
