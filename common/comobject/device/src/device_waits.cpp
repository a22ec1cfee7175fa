/*
 * Lets a member block until a device changes state, or in async mode return at once and be
 * completed later. In that mode AsyncWaitStateChange leaves commandPending and pendingKind set
 * until WaitAsync collects the change or, with asyncCompleteEvent on, OnAsyncStateChange posts the
 * event. The waits pump messages, so other calls can arrive while one runs: busy and
 * commandPending send aborts and resets through EndEarly and, together with assigning, block
 * switches of asyncMode.
 */
#include "comobject/device_waits.h"

#include "velim/dev.h"

// Both starting and ending a command clear every device's stateChanged, so a change left from
// earlier cannot satisfy the next wait.
void CDeviceWaits::SetAsyncPending(bool value) {
  commandPending = value;
  for (DeviceSignals* d : devices_) d->stateChanged = false;
}

void CDeviceWaits::Reset() {
  asyncMode = false;
  SetAsyncPending(false);
  busy = assigning = asyncCompleteEvent = false;
}

// Kinds count from 1: kind 1 is devices_[0], while 0 or a kind past the end gives null.
DeviceSignals* CDeviceWaits::Device(int kind) {
  return kind >= 1 && kind <= static_cast<int>(devices_.size()) ? devices_[static_cast<std::size_t>(kind - 1)] : nullptr;
}

void CDeviceWaits::WaitStateChange(DeviceSignals& device, DWORD timeoutMs, bool* timedOut) {
  object_.PumpMessagesUntil(device.stateChanged, timeoutMs, timedOut);
  device.stateChanged = false;
}

// The verdict comes from operationResult alone, so a wait cut short by the break message is judged
// by that flag too.
bool CDeviceWaits::WaitOperationComplete(DeviceSignals& device, const char* failureText) {
  bool timedOut = false;
  object_.PumpMessagesUntil(device.operationDone, 0, &timedOut);
  if (device.operationResult) return true;
  object_.Errors().Set(Cse::Orvel, "%s", failureText);
  return false;
}

void CDeviceWaits::AsyncWaitStateChange(int kind, const char* caller) {
  DeviceSignals* device = Device(kind);
  if (!device) return;
  if (!asyncMode) {
    bool timedOut = false;
    // Raised before the blocking wait because AbortDevice does nothing unless busy or
    // commandPending is set; a call dispatched by the pump could not end the wait otherwise.
    SetAsyncPending(true);
    WaitStateChange(*device, 0, &timedOut);
    SetAsyncPending(false);
    return;
  }
  if (commandPending)
    object_.Errors().Set(Cse::NotAsyncMode, "%sAsyncWaitStateChange, internal error %d %d", caller,
                         commandPending ? 1 : 0, pendingKind);
  SetAsyncPending(true);
  pendingKind = kind;
}

void CDeviceWaits::OnAsyncStateChange(DEVSTATE oldState, DEVSTATE newState) {
  // Without the completion event the command stays pending, since WaitAsync is what finishes it.
  if (!asyncMode || !commandPending || !asyncCompleteEvent) return;
  if (oldState == DEVSTATE_Aborting && newState == DEVSTATE_Idle) object_.PostBreakMessage();
  SetAsyncPending(false);
  object_.PostEvent(object_.Tables().EventId("AsyncComplete"));
}

void CDeviceWaits::WaitAsync() {
  ObjectErrors& errors = object_.Errors();
  if (!asyncMode) {
    errors.Set(Cse::NotAsyncMode, "Async mode not enabled");
    return;
  }
  if (asyncCompleteEvent) {
    errors.Set(Cse::AsyncEventsEnabled, "Async complete event terminates the async operation");
    return;
  }
  if (!commandPending) {
    errors.Set(Cse::NoAsyncMethod, "No Async function pending");
    return;
  }
  if (DeviceSignals* device = Device(pendingKind)) {
    bool timedOut = false;
    // The pump clears the flag before it waits, so a change that has already arrived must skip it,
    // or the wait, which has no time limit, would miss it.
    if (!device->stateChanged) WaitStateChange(*device, 0, &timedOut);
    device->stateChanged = false;
  } else {
    std::lock_guard lock(ModuleLogLock());
    ModuleLogFile().Print("Internal error.  m_WaitForTrunk has invalid value.\n");
  }
  pendingKind = 0;
  SetAsyncPending(false);
}

void CDeviceWaits::EnableAsync() {
  if (asyncMode) return;
  const char* refusal = commandPending ? "Async cannot be enabled while an async operation is in process."
                        : busy         ? "Async cannot be enabled while another operation is in process."
                        : assigning    ? "Async cannot be enabled while an assign/unassign operation is in process."
                                       : nullptr;
  if (refusal) object_.Errors().Set(Cse::Busy, "%s", refusal);
  else asyncMode = true;
}

void CDeviceWaits::DisableAsync() {
  if (!asyncMode) return;
  if (commandPending || busy || assigning)
    object_.Errors().Set(Cse::Busy, "Async cannot be disabled while another operation is in process.");
  else asyncMode = false;
}

void CDeviceWaits::EnableAsyncCompleteEvent() {
  if (commandPending)
    object_.Errors().Set(Cse::Busy, "EnableAsyncCompleteEvent cannot be called while an async operation is in process.");
  else asyncCompleteEvent = true;
}

void CDeviceWaits::DisableAsyncCompleteEvent() {
  if (commandPending)
    object_.Errors().Set(Cse::Busy, "DisableAsyncCompleteEvent cannot be called while an async operation is in process.");
  else asyncCompleteEvent = false;
}

// On false the callers return without waiting, as their wait for the state change has no time
// limit.
bool CDeviceWaits::Restart(CDev& dev, bool reset) {
  bool already = false;
  return reset ? dev.Reset(&already) : dev.Abort();
}

// With a completion-waiting operation running (busy) the interrupted wait is
// ended by the break message; with a command pending the same holds when a
// wait pumps, otherwise the state change is left for WaitAsync.
void CDeviceWaits::EndEarly(CDev& dev, int kind, bool reset) {
  DeviceSignals* device = Device(kind);
  if (!device) return;
  bool timedOut = false;
  if (busy) {
    if (!Restart(dev, reset)) return;
    WaitStateChange(*device, 0, &timedOut);
    object_.PostBreakMessage();
    return;
  }
  // An idle device has nothing to interrupt.
  if (dev.GetState() == DEVSTATE_Idle) return;
  // Read before the restart, because the WaitStateChange below pumps messages itself and the
  // question is whether an outer wait was already running.
  bool waitRunning = object_.InWait();
  if (!Restart(dev, reset)) return;
  WaitStateChange(*device, 0, &timedOut);
  // WaitStateChange has just cleared the flag; setting it again lets a later WaitAsync finish
  // without pumping. With the completion event on, WaitAsync refuses to run, so nothing is left
  // for it.
  if (waitRunning) object_.PostBreakMessage();
  else if (!asyncCompleteEvent) device->stateChanged = true;
}

void CDeviceWaits::AbortDevice(CDev& dev, int kind) {
  if (busy || commandPending) EndEarly(dev, kind, false);
}

// Unlike AbortDevice, this also acts when nothing is running, and then blocks until the device
// reports the change.
void CDeviceWaits::ResetDevice(CDev& dev, int kind) {
  if (busy || commandPending) {
    EndEarly(dev, kind, true);
    return;
  }
  DeviceSignals* device = Device(kind);
  bool timedOut = false;
  if (device && Restart(dev, true)) WaitStateChange(*device, 0, &timedOut);
}
