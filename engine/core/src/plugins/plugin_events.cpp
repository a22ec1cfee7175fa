// Registrations of plug-ins for device events, the 25-ms user-event tick and
// task notifications. A slot table keeps a zero slot after its last entry.
#include <array>

#include "engine/log.h"
#include "plugin_exports.h"
#include "plugin_interface.h"
#include "platform/error.h"
#include "platform/window.h"

namespace {

// Keeps the callbacks plug-ins register in three fixed lists and runs a list, in order of
// registration, when its event comes. One shared routine adds to the lists, on the engine thread
// only. The user-event timer starts with the first callback of its kind and runs until the reset,
// which must come before the libraries are freed, since the lists hold bare addresses into them.
template <class Fn>
struct Slots {
  std::array<Fn, 32> fn{};
  int count = 0;
};

Slots<PluginEventFn> g_device, g_user;
Slots<PluginNotifyFn> g_notify;
UINT_PTR g_user_timer = 0;

// 0 added or already present, -1 refused.
template <class Fn>
int add(Slots<Fn>& s, Fn fn, const char* what) {
  if (!rll_on_engine_thread()) {
    log_error("Call to %s() from background thread in RLL", what);
    return -1;
  }
  for (int i = 0; i < s.count; ++i)
    if (s.fn[static_cast<std::size_t>(i)] == fn) return 0;
  // Repeats are found first, so they still give 0 in a full table. The last callback taken fills
  // fn[30].
  if (s.count >= 31) {
    log_error("%s: Too many RLLs already registered", what);
    return -1;
  }
  s.fn[static_cast<std::size_t>(s.count++)] = fn;
  return 0;
}

void user_tick(HWND, UINT, UINT_PTR, DWORD) {
  for (int i = 0; i < g_user.count; ++i) g_user.fn[static_cast<std::size_t>(i)]();
}

}  // namespace

void device_event_hook() {
  for (int i = 0; i < g_device.count; ++i) g_device.fn[static_cast<std::size_t>(i)]();
}

void notify_task_event(const TaskNotifyRecord* record) {
  for (int i = 0; i < g_notify.count; ++i) g_notify.fn[static_cast<std::size_t>(i)](record);
}

void plugin_events_reset() {
  if (g_user_timer) KillTimer(0, g_user_timer);
  g_user_timer = 0;
  g_device = {};
  g_user = {};
  g_notify = {};
}

extern "C" {

int deventf(PluginEventFn fn) { return add(g_device, fn, "deventf"); }

int dtasknotify(PluginNotifyFn fn) { return add(g_notify, fn, "dtasknotify"); }

int ueventf(PluginEventFn fn) {
  int rc = add(g_user, fn, "ueventf");
  // A refused callback must not start the timer, and a later one shares the timer already running.
  if (rc != 0 || g_user_timer) return rc;
  g_user_timer = SetTimer(0, 0, 25, user_tick);
  if (!g_user_timer) {
    log_error("RLL callback ueventf, SetTimer failed, GetLastError=0x%lx",
              static_cast<unsigned long>(GetLastError()));
    return -1;
  }
  return 0;
}

}  // extern "C"
