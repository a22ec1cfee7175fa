/*
 * Passes task and builtin events to an optional table of debug hooks. The table is kept by
 * pointer, so it must outlive its use; without a table or the matching entry a notification does
 * nothing and debug_holds_engine answers false.
 */
#include "engine/debug_hooks.h"

namespace {

const DebugHooks* g_debug_hooks = nullptr;

}  // namespace

void set_debug_hooks(const DebugHooks* hooks) { g_debug_hooks = hooks; }

void debug_task_started(TaskContext* t) {
  if (g_debug_hooks && g_debug_hooks->task_started) g_debug_hooks->task_started(t);
}

void debug_task_ended(TaskContext* t) {
  if (g_debug_hooks && g_debug_hooks->task_ended) g_debug_hooks->task_ended(t);
}

void debug_builtin_failed(TaskContext* t, const char* text) {
  if (g_debug_hooks && g_debug_hooks->builtin_failed) g_debug_hooks->builtin_failed(t, text);
}

void debug_task_failed(TaskContext* t, const char* text) {
  if (g_debug_hooks && g_debug_hooks->task_failed) g_debug_hooks->task_failed(t, text);
}

bool debug_holds_engine() { return g_debug_hooks && g_debug_hooks->holds_engine && g_debug_hooks->holds_engine(); }
