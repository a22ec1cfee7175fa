// Argument access for the runtime builtins (the accessors of engine/builtins.h).
#pragma once
#include "engine/builtins.h"
#include "engine/grown_table.h"
#include "engine/task.h"

inline int cur_task_nr() { return g_cur_task ? g_cur_task->number : -1; }

// Takes the room of a table whose entries are made on first use; false after
// the error line when it cannot be had.
template <class T>
bool bi_table_room(GrownTable<T>& table) {
  if (table.room()) return true;
  log_errorf("Not enough memory");
  return false;
}
