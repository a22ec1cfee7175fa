// CPymDevMonitor: completions and state changes of a scripts' device resume
// its owner task; the waits that suspend a task on its device.
#include "telephony/pymdevmonitor.h"

#include <string>

#include "engine/builtins.h"
#include "engine/task.h"
#include "engine/trace.h"
#include "telephony/pymdev.h"
#include "telephony/pymdevmgr.h"
#include "telephony/pymtask.h"
#include "telephony/rm_builtin.h"
#include "telephony/rm_engine.h"
#include "velim/dev.h"
#include "velim/enum_names.h"
#include "velim/event.h"

namespace {

const char* state_name(DEVSTATE s) { return StripPrefix(DevStateToStr(s)); }

// Resumes the owner with the result the element's pending result gives.
void deliver_pending(CPymDev& elem, int task, bool ok) {
  // The result is held in a local string, so the pointer handed to ClearBusy stays valid
  // throughout that call, whatever happens to the builtin result while the task is resumed.
  elem.SetAsyncWait(false);
  elem.GetSetCallBack(ok);
  const std::u16string result = bi_result();
  elem.ClearBusy(task, result.c_str());
}

}  // namespace

// False means there is no one to resume: no element, no device, no owning task (a negative number)
// or no record for it. The outputs are only meaningful together on true, and the handlers below
// answer false by returning true without resuming a task.
bool CPymDevMonitor::Owner(CDev** dev, int* task, CPymTask** rec) {
  if (!m_pElem) return false;
  if (!GetDev(dev) || !*dev) return false;
  *task = m_pElem->Owner();
  return *task >= 0 && get_pym_task(*task, rec);
}

bool CPymDevMonitor::OnOperationComplete(bool ok) {
  CDev* dev = nullptr;
  CPymTask* rec = nullptr;
  int task = -1;
  if (!Owner(&dev, &task, &rec)) return true;
  CPymDev& elem = *m_pElem;
  // A task in another device's queue waits for the hand-over there: the
  // completion is only recorded here.
  const bool queued = is_dev_waiter(task);
  // Taken before ClearBusyFlag, which would spoil the test. A busy device in synchronous mode
  // delivers, and so does an asynchronous one whose task waits explicitly. Busy and asynchronous
  // without such a wait resumes nothing.
  const bool deliver =
      !queued && ((elem.IsBusy() && !elem.IsAsync()) || (elem.IsAsyncWait() && elem.IsAsync()));
  if (trace_builtins_on())
    rm_task_trace(task, "@Q%s %s:%d Operation Completed\n\n", ok ? "" : "!", res_type_name(elem.GetResType()),
                  elem.GetResIndex());
  elem.ClearBusyFlag();
  // A task marked waiting runs its builtin again instead of getting a result. If the step failed,
  // rerun_after_step returns false and the failure is delivered below.
  if (rec->IsWaiting() && !queued && rerun_after_step(*rec, elem, ok)) return true;
  if (deliver) deliver_pending(elem, task, ok);
  return true;
}

bool CPymDevMonitor::OnStateChange(DEVSTATE oldState, DEVSTATE newState, bool ok, const char* file,
                                   int line) {
  CDev* dev = nullptr;
  CPymTask* rec = nullptr;
  int task = -1;
  if (!Owner(&dev, &task, &rec)) {
    // A device closed with no task to tell.
    if (newState == DEVSTATE_Closed && m_pElem && m_pElem->HasDev()) let_go_closed_dev(*m_pElem);
    return true;
  }
  // The flags are read up front because the steps below clear them, and type and index because
  // they are still needed when the element is closed.
  CPymDev& elem = *m_pElem;
  const RESTYPE type = elem.GetResType();
  const int index = elem.GetResIndex();
  const bool waiting = rec->IsWaiting(), async = elem.IsAsync(), asyncWait = elem.IsAsyncWait();
  const bool busy = elem.IsBusy();
  const bool queued = is_dev_waiter(task);  // see OnOperationComplete
  const bool deliver = !queued && ((busy && !async) || (asyncWait && async));
  // Any state change of an owned device ends a state wait, so a later cancel_dev_wait finds
  // nothing to cancel.
  rec->SetStateWait(false);
  if (trace_builtins_on())
    rm_task_trace(task, "@Z%s %s:%d %s->%s (%s%s%s%s) (%s:%i)\n", ok ? "" : "!", res_type_name(type), index,
                  state_name(oldState), state_name(newState), busy ? "1" : "0", async ? "2" : "",
                  asyncWait ? "3" : "", waiting ? "4" : "", file ? file : "", line);
  // A network that comes back completes no operation, so the busy flag and a suspended task stay
  // as they are.
  if (oldState == DEVSTATE_NetworkDown && newState == DEVSTATE_Idle) return true;
  if (newState == DEVSTATE_Closed) {
    // Only a task suspended on the device is resumed.
    if (!async && busy && !queued) {
      // Closing straight from Opening means the open failed, so the task gets an error and "0".
      // Closing from another state, for instance Idle to Closed, gives "1".
      if (oldState == DEVSTATE_Opening) rm_task_error(task, "Opening the resource failed.");
      elem.ClearBusy(task, oldState == DEVSTATE_Opening ? u"0" : u"1");
    }
    if (!queued) rec->ClearWaiting();
    // Last step on this path; the element is not used after it.
    close_dev_elem(task, type, index);
    return true;
  }
  elem.ClearBusyFlag();
  // Unlike in OnOperationComplete the device must also have been busy, so a state change that no
  // step was waiting for does not rerun the builtin.
  if (waiting && busy && !queued && rerun_after_step(*rec, elem, ok)) return true;
  if (newState == DEVSTATE_RemoteDisconnected) {
    abort_task_devs(task);
    deliver_hangup(task);
  }
  if (deliver) {
    elem.SetAsyncWait(false);
    // Success of the event is not enough: with ok true and a new state of NetworkDown the task
    // still gets "0".
    const bool good = ok && newState != DEVSTATE_NetworkDown && newState != DEVSTATE_Unavailable;
    elem.ClearBusy(task, good ? u"1" : u"0");
  } else {
    // No task is resumed here, so the outcome is only stored as the element's result.
    elem.SetBoolResult(ok);
  }
  // A trunk that loses its network while Opening only fails the open. From another state, such as
  // Calling, the task is also told of a hangup.
  if (type == RESTYPE_Trunk && newState == DEVSTATE_NetworkDown && oldState != DEVSTATE_Opening)
    deliver_hangup(task);
  if (type == RESTYPE_Trunk && newState == DEVSTATE_Unavailable) {
    // Operations on the task's devices are aborted before the hangup is delivered, as for a remote
    // disconnect.
    abort_task_devs(task);
    deliver_hangup(task);
  }
  return true;
}

bool CPymDevMonitor::OnTechEvent(const CEvent& event) {
  CDev* dev = nullptr;
  CPymTask* rec = nullptr;
  int task = -1;
  // The event serves the trace only, so with tracing off the owner is not even looked up.
  if (!trace_builtins_on() || !Owner(&dev, &task, &rec)) return true;
  char text[2048] = {};
  int needed = 0;
  event.Describe(text, sizeof text, &needed);
  rm_task_trace(task, "@Y %s:%d %s\n", res_type_name(m_pElem->GetResType()), m_pElem->GetResIndex(), text);
  return true;
}

bool CPymDevMonitor::OnNotify(NOTIFYTYPE type, bool value) {
  CDev* dev = nullptr;
  CPymTask* rec = nullptr;
  int task = -1;
  if (!trace_builtins_on() || !Owner(&dev, &task, &rec)) return true;
  TECHTYPE tech = TECHTYPE_Undefined;
  dev->GetTech(&tech);
  rm_task_trace(task, "@N%s %s:%d %s\n", value ? "" : "!", StripPrefix(TechTypeToStr(tech)), dev->GetTechIndex(),
                StripPrefix(NotifyTypeToStr(type)));
  return true;
}

// The waiting mark is cleared whatever the outcome, so one step causes at most one rerun. False
// means the caller must deliver the result itself: the step failed, or the task is not suspended
// in Wait or Sleep.
bool rerun_after_step(CPymTask& rec, CPymDev&, bool ok) {
  rec.ClearWaiting();
  TaskContext* t = task_by_number(rec.GetTask());
  if (!ok || !t || (t->state != TaskState::Wait && t->state != TaskState::Sleep)) return false;
  list_unlink(t);
  // Drops the time-out callback, so it cannot act on a wait that has already ended.
  t->wakeCallback = nullptr;
  RewindBuiltin(t->number);
  return true;
}

bool wait_dev(RESTYPE type, int timeout, bool suspend, bool stateWait) {
  CPymTask* rec = nullptr;
  CPymDev* elem = nullptr;
  if (!get_pym_task(g_cur_task_nr, &rec) || !rec->GetCurrentDev(type, &elem)) return false;
  // A state wait would suspend the task, which asynchronous mode excludes. The comma operator
  // discards the logger's result and returns false.
  if (stateWait && elem->IsAsync())
    return log_errorf("%s:%d is in async mode, this command cannot be started.", res_type_name(type),
                      elem->GetResIndex()), false;
  return rec->suspend_on_dev(type, timeout, suspend, stateWait);
}

bool wait_dev_pending(RESTYPE type, bool pending) {
  CPymTask* rec = nullptr;
  // A false pending does not suspend the task, but the call still takes it out of a device queue
  // and, in asynchronous mode, marks an asynchronous call.
  return get_pym_task(g_cur_task_nr, &rec) && rec->suspend_on_dev(type, -1, pending, false);
}

bool check_dev_idle(RESTYPE type) {
  CPymDev* elem = nullptr;
  return task_current_elem(g_cur_task_nr, type, &elem) && elem->CheckIdle();
}

// A busy operation that an abort can end.
static bool abortable(RESTYPE type, DEVSTATE s) {
  // A trunk can be aborted only while Calling; other types in every state but the three listed.
  if (type == RESTYPE_Trunk) return s == DEVSTATE_Calling;
  return s != DEVSTATE_Idle && s != DEVSTATE_GoingUnavailable && s != DEVSTATE_Unavailable;
}

void abort_task_devs(int task) {
  CPymTask* rec = nullptr;
  if (!get_pym_task(task, &rec)) return;
  for (int n = 0; n < kPymTaskSlots; ++n) {
    CPymDev* elem = rec->SlotType(n) ? CPymDevMgr::FindUsed(rec->SlotType(n), rec->SlotIndex(n)) : nullptr;
    // Only current, busy devices are aborted; the task's other devices of the same type keep
    // running.
    if (!elem || !elem->IsCurrent() || !elem->IsBusy() || !abortable(elem->GetResType(), elem->Dev()->GetState()))
      continue;
    if (trace_builtins_on())
      rm_task_trace(task, "OnHangup for task %d is starting an abort on %s:%d.\n", task,
                    res_type_name(elem->GetResType()), elem->GetResIndex());
    elem->Dev()->Abort();
  }
  if (trace_builtins_on()) rm_task_trace(task, "Resource Manager triggered an OnHangup on task %d\n", task);
}

void cancel_dev_wait(int task) {
  CPymTask* rec = nullptr;
  // Plain operation waits are left alone; only a wait for a state is cancelled. If the device is
  // no longer in use, just the mark is cleared and nothing is resumed.
  if (!get_pym_task(task, &rec) || !rec->IsStateWait()) return;
  rec->SetStateWait(false);
  if (CPymDev* elem = CPymDevMgr::FindUsed(rec->SuspendResType(), rec->SuspendResIndex()))
    elem->ClearBusy(task, u"0");
}
