// What the device binding above the core does for it. The core calls down
// only: the binding sets these when it is linked in, and without it there
// is no device layer to check, trace or give devices back to.
#pragma once

struct DeviceHooks {
  // Start check: the loaded device layer is the one of this build.
  bool (*verify_layer)();
  // The start banner's lines on the device layer.
  void (*log_layer)();
  // The driver trace switches changed (all off, or on with entries and
  // structure dumps as given).
  void (*trace_drivers)(bool on, bool onEntry, bool structs);
  // A task ended (a chain is no end): its devices are given back.
  void (*task_release)(int task);
  // A task is hung up: its busy device operations abort and its wait for a
  // device ends.
  void (*cancel_wait)(int task);
};

void set_device_hooks(const DeviceHooks* hooks);

bool device_layer_verified();
void device_layer_log();
void device_trace_drivers(bool on, bool onEntry, bool structs);
void device_task_release(int task);
void device_cancel_wait(int task);
