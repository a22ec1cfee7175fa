// Script-object instructions. The object layer of scripts plugs in through
// g_object_hooks; without it an object call fails like a call on an object
// that was never created.
#pragma once
#include <cstdint>

#include "engine/task.h"

struct ObjectHooks {
  // Makes the call; the result goes to the builtin result buffer. False: failed.
  bool (*call)(TaskContext* t, unsigned op, const std::uint8_t* operands) = nullptr;
  void (*assign)(TaskContext* t, unsigned to, unsigned from) = nullptr;
  bool (*run_event)(TaskContext* t) = nullptr;        // false when none is queued
  bool (*has_event)(TaskContext* t) = nullptr;
  void (*event_return)(TaskContext* t) = nullptr;   // after retevt
  void (*task_end)(TaskContext* t) = nullptr;       // end or restart
};
extern ObjectHooks g_object_hooks;

void object_call(TaskContext* t, unsigned op, const std::uint8_t* p);
void object_assign(TaskContext* t, unsigned to, unsigned from);
void object_do_event(TaskContext* t);
void object_wait_event(TaskContext* t);
void object_event_return(TaskContext* t);
void object_task_end(TaskContext* t);
