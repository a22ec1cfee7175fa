// Argument access for the runtime builtins.
#pragma once
#include "engine/builtins.h"
#include "engine/task.h"

inline const char16_t* bi_arg(int k) { return k < g_call.argc ? g_call.args[k] : u""; }
inline std::int32_t bi_int(int k, std::int32_t fallback) { return k < g_call.argc ? g_call.ints[k] : fallback; }
inline bool bi_has(int k) { return k < g_call.argc; }
inline int cur_task_nr() { return g_cur_task ? g_cur_task->number : -1; }
