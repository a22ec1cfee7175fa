#include "engine/device_hooks.h"

namespace {

const DeviceHooks* g_hooks = nullptr;

}  // namespace

void set_device_hooks(const DeviceHooks* hooks) { g_hooks = hooks; }

bool device_layer_verified() { return !g_hooks || !g_hooks->verify_layer || g_hooks->verify_layer(); }

void device_layer_log() {
  if (g_hooks && g_hooks->log_layer) g_hooks->log_layer();
}

void device_trace_drivers(bool on, bool onEntry, bool structs) {
  if (g_hooks && g_hooks->trace_drivers) g_hooks->trace_drivers(on, onEntry, structs);
}

void device_task_release(int task) {
  if (g_hooks && g_hooks->task_release) g_hooks->task_release(task);
}

void device_cancel_wait(int task) {
  if (g_hooks && g_hooks->cancel_wait) g_hooks->cancel_wait(task);
}
