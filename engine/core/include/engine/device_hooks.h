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
  // The board lines: the current task waits for an event on a line (0, or
  // nonzero when the line is not there or another task waits on it), and a
  // hang-up of a line (0, or nonzero for a line that is not there).
  int (*line_wait)(unsigned line);
  int (*line_hangup)(unsigned line);
};

void set_device_hooks(const DeviceHooks* hooks);

// The board events' poll: the scheduler runs it whenever no task can run and
// every 'intervalMs' while tasks run (0: at each new clock tick). Without a
// poll set the engine runs without board events.
void set_event_poll(void (*poll)(), int intervalMs);
void device_poll_events();
int device_poll_interval();

bool device_layer_verified();
void device_layer_log();
void device_trace_drivers(bool on, bool onEntry, bool structs);
void device_task_release(int task);
void device_cancel_wait(int task);
// -1 without a device binding.
int device_line_wait(unsigned line);
int device_line_hangup(unsigned line);
