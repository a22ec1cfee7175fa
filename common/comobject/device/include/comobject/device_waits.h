// Synchronous waits and the asynchronous mode of an object's devices. A
// device command only starts an operation; a blocking member then pumps
// messages (timer 0x000B0BED for time-outs, the break message for early
// ends) until the device's monitor reports what it waits for. In
// asynchronous mode the member returns at once and the end is collected by
// WaitAsync or announced by the AsyncComplete event. Devices are numbered
// from 1 in the order given (the pending kind names the device of a pending
// asynchronous command).
#pragma once
#include "comobject/object_framework.h"
#include "velim/enums.h"

#include <initializer_list>
#include <vector>

class CDev;

// What a device's monitor reports to the waits.
struct DeviceSignals {
  bool stateChanged = false;
  bool operationDone = false;
  bool operationResult = true;
  bool closed = false;
};

class CDeviceWaits {
 public:
  CDeviceWaits(CObjectFramework& object, std::initializer_list<DeviceSignals*> devices)
      : object_(object), devices_(devices) {}

  // The flags that refuse conflicting calls while a wait pumps messages.
  bool asyncMode = false;
  bool commandPending = false;
  bool asyncCompleteEvent = false;
  bool busy = false;        // an operation may still have to wait for its completion
  bool assigning = false;   // an assignment or unassignment runs
  int pendingKind = 0;      // the device of the pending command, 0 for none

  // Sets the command-pending flag and clears every state-changed flag.
  void SetAsyncPending(bool value);
  // Asynchronous mode, the pending command and the busy, assigning and
  // async-complete-event flags all off.
  void Reset();

  // Until the device's next state change; 0: no limit.
  void WaitStateChange(DeviceSignals& device, DWORD timeoutMs, bool* timedOut);
  // Until its operation-complete callback; a false result sets CSE_ORVEL
  // with 'failureText' and gives false.
  bool WaitOperationComplete(DeviceSignals& device, const char* failureText);
  // After device 'kind' accepted a command: in synchronous mode waits for
  // its next state change, in asynchronous mode marks the command pending.
  // 'caller' names the step in the error of a command already pending.
  void AsyncWaitStateChange(int kind, const char* caller);
  // Called by a monitor once it has set a state-changed flag: ends a pending
  // asynchronous command with AsyncComplete when that event is on.
  void OnAsyncStateChange(DEVSTATE oldState, DEVSTATE newState);

  void WaitAsync();
  void EnableAsync();
  void DisableAsync();
  void EnableAsyncCompleteEvent();
  void DisableAsyncCompleteEvent();

  // Aborts (or resets) device 'kind', waits for its state change and ends
  // whatever wait the operation left running: the break message, or for an
  // asynchronous command nobody waits for, a state change WaitAsync finds.
  void AbortDevice(CDev& dev, int kind);
  void ResetDevice(CDev& dev, int kind);

 private:
  DeviceSignals* Device(int kind);
  bool Restart(CDev& dev, bool reset);
  void EndEarly(CDev& dev, int kind, bool reset);

  CObjectFramework& object_;
  std::vector<DeviceSignals*> devices_;
};
