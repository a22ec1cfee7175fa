// Argument access for the runtime builtins.
#pragma once
#include "engine/builtins.h"
#include "engine/grown_table.h"
#include "engine/task.h"

inline const char16_t* bi_arg(int k) { return k < g_call.argc ? g_call.args[k] : u""; }
inline std::int32_t bi_int(int k, std::int32_t fallback) { return k < g_call.argc ? g_call.ints[k] : fallback; }
inline bool bi_has(int k) { return k < g_call.argc; }
inline int cur_task_nr() { return g_cur_task ? g_cur_task->number : -1; }

// Takes the room of a table whose entries are made on first use; false after
// the error line when it cannot be had.
template <class T>
bool bi_table_room(GrownTable<T>& table) {
  if (table.room()) return true;
  log_errorf("Not enough memory");
  return false;
}
