// The pictures of the Tasks window's tree and of the task bar's state button,
// by item and task state; one table for the windows and their tests.
#pragma once
#include <cstdint>

enum TreePicture : int {
  kPicRootClosed = 0,
  kPicRootOpen = 1,
  kPicProgramClosed = 2,
  kPicProgramOpen = 3,
  kPicSourceClosed = 4,
  kPicSourceFailed = 5,
  kPicSourceOpen = 6,
  kPicProgramNoSymbols = 7,
  kPicTaskExecuting = 9,
  kPicTaskSteppingNext = 10,
  kPicTaskKilled = 11,
  kPicTaskPaused = 12,
  kPicTaskSteppingInto = 13,
  kPicTaskSteppingOut = 14,
  kPicTaskStopped = 15,
};

struct TaskStateLook {
  std::int32_t state;  // dbg::DbgTaskState
  int treePicture;
  const char* tooltip;
};

inline constexpr TaskStateLook kTaskStateLooks[] = {
    {0, kPicTaskStopped, "Task State"},
    {1, kPicTaskExecuting, "Current Task State (Executing)"},
    {2, kPicTaskPaused, "Current Task State (Paused)"},
    {3, kPicTaskSteppingInto, "Current Task State (Stepping Into)"},
    {4, kPicTaskSteppingOut, "Current Task State (Stepping Out)"},
    {5, kPicTaskSteppingNext, "Current Task State (Stepping Next)"},
    {6, kPicTaskStopped, "Current Task State (Stopped)"},
    {7, kPicTaskKilled, "Current Task State (Killed)"},
};

inline const TaskStateLook* FindTaskStateLook(std::int32_t state) {
  for (const auto& look : kTaskStateLooks)
    if (look.state == state) return &look;
  return nullptr;
}

inline int TaskPicture(std::int32_t state) {
  const TaskStateLook* look = FindTaskStateLook(state);
  return look ? look->treePicture : kPicTaskExecuting;
}
