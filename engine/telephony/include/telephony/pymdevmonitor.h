// CPymDevMonitor: the device monitor of one element. Completions and state
// changes of a scripts' device resume its owner task with "1" or "0" (or the
// pending result), run a builtin again after a preparatory step (an
// automatic open), release the element when the device has closed, and turn
// a remote disconnect into a hang-up of the owner. Engine thread only.
#pragma once
#include "velim/devmonitor.h"

class CPymDev;
class CPymTask;

class CPymDevMonitor : public CDevMonitor {
 public:
  void SetElem(CPymDev* elem) { m_pElem = elem; }
  CPymDev* GetElem() const { return m_pElem; }

  bool OnOperationComplete(bool ok) override;
  bool OnTechEvent(const CEvent& event) override;
  bool OnNotify(NOTIFYTYPE type, bool value) override;
  bool OnStateChange(DEVSTATE oldState, DEVSTATE newState, bool ok, const char* file,
                     int line) override;

 private:
  bool Owner(CDev** dev, int* task, CPymTask** rec);
  CPymDev* m_pElem = nullptr;
};

// For the current task: suspends it on its current device of the type until
// the device's next completion or state change (timeout in tenths, -1 none).
// stateWait: a WaitStateChange (refused in asynchronous mode).
bool wait_dev(RESTYPE type, int timeout, bool suspend, bool stateWait);
// Suspends only when 'pending' (a device call that completes later).
bool wait_dev_pending(RESTYPE type, bool pending);
// The current task's current device of the type is idle (CPymDev::CheckIdle).
bool check_dev_idle(RESTYPE type);
// End of a preparatory step; true when the builtin was run again.
bool rerun_after_step(CPymTask& rec, CPymDev& elem, bool ok);
// Hang-up of a task: aborts its busy operations, ends its state wait.
void abort_task_devs(int task);
void cancel_dev_wait(int task);
