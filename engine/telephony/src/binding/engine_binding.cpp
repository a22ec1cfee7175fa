// The device binding's place in the engine: its module's start and stop, the
// hooks the core calls and the engine-window messages it handles, all bound
// as the library loads, before the engine starts.
#include "engine/device_hooks.h"
#include "engine/log.h"
#include "engine/monitor.h"
#include "engine/start.h"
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

void hang_up_devices(int task) {
  abort_task_devs(task);
  cancel_dev_wait(task);
}

LRESULT on_reset_device(WPARAM wp, LPARAM lp) {
  return reset_device(static_cast<RESTYPE>(wp), static_cast<int>(lp));
}

LRESULT on_close_device(WPARAM wp, LPARAM lp) {
  return OnCmdCloseDevice(static_cast<RESTYPE>(wp), static_cast<int>(lp));
}

const DeviceHooks kHooks = {VerifyOrvelDllVersion, log_layer, trace_drivers, rm_task_end, hang_up_devices};

bool bind() {
  set_device_hooks(&kHooks);
  monitor_add_handler(kMsgResetDevice, on_reset_device);
  monitor_add_handler(kMsgCloseDevice, on_close_device);
  return bind_engine_module("BiOrvelOnPymStart", BiOrvelOnPymStart, BiOrvelOnPymStop);
}

[[maybe_unused]] const bool g_bound = bind();

}  // namespace
