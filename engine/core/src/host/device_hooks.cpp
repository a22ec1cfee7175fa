/*
 * Forwards the engine's device requests to an optional table of hooks and runs a poll function
 * that is set separately. Both are kept as plain pointers, and a request without its hook does
 * nothing or gives a fixed answer.
 */
#include "engine/device_hooks.h"

namespace {

const DeviceHooks* g_device_hooks = nullptr;
void (*g_poll)() = nullptr;
int g_poll_interval = 0;

}  // namespace

void set_device_hooks(const DeviceHooks* hooks) { g_device_hooks = hooks; }

void set_event_poll(void (*poll)(), int intervalMs) {
  g_poll = poll;
  g_poll_interval = intervalMs;
}

void device_poll_events() {
  if (g_poll) g_poll();
}

int device_poll_interval() { return g_poll_interval; }

// Without a check to run, the layer counts as verified.
bool device_layer_verified() { return !g_device_hooks || !g_device_hooks->verify_layer || g_device_hooks->verify_layer(); }

void device_layer_log() {
  if (g_device_hooks && g_device_hooks->log_layer) g_device_hooks->log_layer();
}

void device_trace_drivers(bool on, bool onEntry, bool structs) {
  if (g_device_hooks && g_device_hooks->trace_drivers) g_device_hooks->trace_drivers(on, onEntry, structs);
}

void device_task_release(int task) {
  if (g_device_hooks && g_device_hooks->task_release) g_device_hooks->task_release(task);
}

void device_cancel_wait(int task) {
  if (g_device_hooks && g_device_hooks->cancel_wait) g_device_hooks->cancel_wait(task);
}

// -1 stands for a missing hook, so the caller need not know whether a table is set.
int device_line_wait(unsigned line) {
  return g_device_hooks && g_device_hooks->line_wait ? g_device_hooks->line_wait(line) : -1;
}

int device_line_hangup(unsigned line) {
  return g_device_hooks && g_device_hooks->line_hangup ? g_device_hooks->line_hangup(line) : -1;
}
