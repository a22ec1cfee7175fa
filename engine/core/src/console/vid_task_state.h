// Where and in which attribute each task's console output goes: a row, a
// column and an attribute word (console attribute in the high byte) per task
// slot, kept from the start step to the stop step and left to the slot
// across tasks; and the 32 display-attribute codes shared by all tasks,
// which keep their definitions for the whole process. Engine thread only.
#pragma once
#include <cstdint>

#include "engine/console_builtins.h"

constexpr std::uint32_t kAttrCodes = 32;

struct VidTaskRef {
  std::uint8_t& row;
  std::uint8_t& col;
  std::uint16_t& attr;
};

// The current task's entries; a scratch entry when no task is current or
// its number is beyond the task slots, so the arrays are never overrun.
VidTaskRef vid_current_task();
bool vid_tasks_allocated();

// Sets entry 'code' (below 32; others change nothing).
void vid_attr_define(std::uint32_t code, std::uint8_t attribute);

// The start step's allocation for 'slots' task slots; false when it failed.
bool vid_tasks_allocate(int slots);
void vid_tasks_free();
