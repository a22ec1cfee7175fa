// The device binding's place in the engine: its module's start and stop, the
// hooks the core calls and the engine-window messages it handles, all bound
// as the library loads, before the engine starts.
#include "engine/device_hooks.h"
#include "engine/log.h"
#include "engine/monitor.h"
#include "engine/start.h"
#include "board_tables.h"
#include "r4_lines.h"
#include "trunk_tables.h"
#include "telephony/pymdevmonitor.h"
#include "telephony/rm_engine.h"
#include "velim/layer.h"
#include "vendorapi/trace.h"

namespace {

void log_layer() {
  const char* layer = OvGetDLLPathName();
  log_printf("Resource Manager loaded from %s\n", layer ? layer : "");
  log_printf("%s\n", GetVUXVersion());
}

void trace_drivers(bool on, bool onEntry, bool structs) {
  if (!on) {
    SetLogNone();
    return;
  }
  SetLogEvents(1);
  SetLogExit(1);
  SetLogOnEntry(onEntry);
  SetLogStructs(structs);
}

// A task waiting on a board line: a plain wait (or one without a line) ends
// with "3"; an operation's wait ends when its stopped channel reports.
void end_line_wait(TaskContext* t) {
  unsigned line = sc_task_line(t);
  const R4Line* l = r4_lines().line(line);
  if (!l || (l->flags & kLineTransitionWait)) {
    sc_clear_line_wait(line);
    list_unlink(t);
    t->wakeCallback = nullptr;
    ResumeTask(t, u"3");
  } else {
    du_stopch(line);
  }
}

void hang_up_devices(int task) {
  abort_task_devs(task);
  cancel_dev_wait(task);
  TaskContext* t = task_by_number(task);
  if (t && t->state == TaskState::WaitR4Event && !(t->flags & kTaskInOnsignal)) end_line_wait(t);
}

void end_task(int task) {
  sc_release_task_line(task);
  dti_release_task(task);
  gc_release_task(task);
  rm_task_end(task);
}

int line_wait(unsigned line) { return suspterm_line(line); }
int line_hangup(unsigned line) { return sc_hangup_line(line); }

LRESULT on_reset_device(WPARAM wp, LPARAM lp) {
  return reset_device(static_cast<RESTYPE>(wp), static_cast<int>(lp));
}

LRESULT on_close_device(WPARAM wp, LPARAM lp) {
  return OnCmdCloseDevice(static_cast<RESTYPE>(wp), static_cast<int>(lp));
}

const DeviceHooks kHooks = {VerifyOrvelDllVersion, log_layer, trace_drivers, end_task, hang_up_devices,
                            line_wait, line_hangup};

bool bind() {
  set_device_hooks(&kHooks);
  monitor_add_handler(kMsgResetDevice, on_reset_device);
  monitor_add_handler(kMsgCloseDevice, on_close_device);
  return bind_engine_start("BiOrvelOnPymStart", BiOrvelOnPymStart) &&
         bind_engine_stop("BiOrvelOnPymStop", BiOrvelOnPymStop);
}

[[maybe_unused]] const bool g_bound = bind();

}  // namespace
