// CPymTaskMgr: one CPymTask per task slot; the task wrappers; suspension of
// a task on its device and the expiry of a device time-out.
#include <algorithm>
#include <new>

#include "engine/builtins.h"
#include "engine/scheduler.h"
#include "engine/task.h"
#include "engine/task_slots.h"
#include "engine/log.h"
#include "engine/trace.h"
#include "settings/settings.h"
#include "telephony/pymdev.h"
#include "telephony/pymdevmgr.h"
#include "telephony/pymtask.h"
#include "telephony/rm_builtin.h"
#include "velim/errors.h"

namespace {

// A record per task slot, made when the slot is first used.
TaskSlots<CPymTask>* g_tasks = nullptr;
// Set once when the record table cannot be allocated and not reset here, so later calls report the
// failed startup instead of trying again.
bool g_failed = false;

bool mgr_error(int code, const char* text, int value = 0) {
  return ErrStore("OvPymTaskMgr", __LINE__), Err_(code, text, value);
}

// Adapts the scheduler's callback, which gets a task context, to the manager's handler, which
// works by task number.
void sleep_callback(TaskContext* t) { CPymTaskMgr::TaskSleepCallBack(t->number); }

// The record of a task slot; null when the slot does not exist or no memory is left.
CPymTask* record_of(int task) {
  // The range check comes first because indexing may create the record, which is also why running
  // out of memory is caught here.
  if (!g_tasks || !g_tasks->valid(task)) return nullptr;
  try {
    return &(*g_tasks)[task];
  } catch (const std::bad_alloc&) {
    mgr_error(6, "TaskMgr: STL reserve m_pPymTasks(%d) failed", task + 1);
    return nullptr;
  }
}

}  // namespace

bool CPymTaskMgr::Initialize() {
  // Repeated calls are harmless, which lets get_pym_task call this every time.
  if (g_tasks) return true;
  if (g_failed) return mgr_error(4, "TaskMgr: Resource Manager startup failed, cannot use Resource Manager.");
  g_tasks = new (std::nothrow) TaskSlots<CPymTask>;
  if (!g_tasks) {
    g_failed = true;
    return mgr_error(5, "TaskMgr: STL new m_pPymTasks <vector> failed");
  }
  // A setting of zero or less still gives one task slot.
  g_tasks->open(std::max(setting_int(setting_row::Task_MaxCount), 1));
  return true;
}

bool CPymTaskMgr::IsStarted() { return g_tasks != nullptr; }

// Starts the manager on demand and writes the task number into the record on every lookup, so a
// record that Clear has reset to -1 is valid again. Callers must not use the record when this
// returns false.
bool get_pym_task(int task, CPymTask** rec) {
  if (!CPymTaskMgr::Initialize()) return false;
  if (!g_tasks->valid(task)) return log_errorf("Task %d does not exist.", task), false;
  if (!(*rec = record_of(task))) return false;
  (*rec)->SetTask(task);
  return true;
}

bool CPymTask::suspend_on_dev(RESTYPE type, int timeout, bool suspend, bool stateWait) {
  CPymDev* elem = nullptr;
  return GetCurrentDev(type, &elem) && suspend_on_elem(*elem, timeout, suspend, stateWait);
}

// Ends in one of three ways: a timed sleep, an asynchronous call that leaves the task running, or
// an open-ended Wait. True therefore does not prove that the task is suspended. Timeout is in
// tenths of a second, and -1 means none.
bool CPymTask::suspend_on_elem(CPymDev& elem, int timeout, bool suspend, bool stateWait) {
  const RESTYPE type = elem.GetResType();
  const int index = elem.GetResIndex();
  // The task runs (a wait in a queue that was ended some other way left its
  // entry behind): no device may be handed to it for that wait.
  leave_dev_queue(m_nTask);
  if (stateWait) m_bStateWait = true;
  // Busy is what later lets the monitor resume the task, so it is set before any suspension. A
  // call already marked asynchronous, or one that does not suspend, leaves it alone.
  if (!elem.IsAsyncCall() && suspend && !elem.SetBusy()) return false;
  TaskContext* t = task_by_number(m_nTask);
  if (!t) return log_errorf("Task %d does not exist.", m_nTask), false;
  if (timeout != -1) {
    if (elem.IsAsync()) return log_errorf("Timeout values are not supported in asynchronous mode."), false;
    if (m_bWaiting) return log_errorf("Timeout values are not supported in auto-open mode."), false;
    // Remembers the device so that TaskSleepCallBack and cancel_dev_wait can find it again.
    SetSuspendDev(type, index);
    // Negative values other than -1 become 0. A timeout of 55 sleeps 55 tenths, while the trace,
    // dividing whole numbers, says 5 seconds.
    task_sleep(t, static_cast<std::uint32_t>(std::max(timeout, 0)), sleep_callback);
    if (trace_builtins_on())
      trace_printf("Suspending %s:%d in Task %d for %d seconds.\n", res_type_name(type), index, m_nTask,
                   timeout / 10);
    return true;
  }
  // In asynchronous mode the script goes on at once. If it is explicitly waiting for the
  // operation, the code falls through and suspends it.
  if (elem.IsAsync() && !elem.IsAsyncWait()) {
    elem.SetAsyncCall(true);
    return true;
  }
  if (suspend) {
    SetSuspendDev(type, index);
    // Off its list and in state Wait, the task has no timer and depends on a device event or a
    // cancel to resume it.
    list_unlink(t);
    t->state = TaskState::Wait;
  }
  return true;
}

void CPymTaskMgr::TaskSleepCallBack(int task) {
  // Uses record_of directly, so an expiry neither starts the manager nor creates anything for an
  // invalid task number.
  CPymTask* rec = record_of(task);
  if (!rec) {
    log_errorf("CPymTaskMgr::TaskSleepCallBack() cannot locate CPymTask for task %d", task);
    return;
  }
  rec->SetStateWait(false);
  TaskContext* t = task_by_number(task);
  if (rec->SuspendResIndex() < 0) {
    log_printf("Task %d suspension expired. Task has no resource asssigned to it.\n", task);
    if (t) ResumeTask(t, u"0");
    return;
  }
  CPymDev* elem = CPymDevMgr::FindUsed(rec->SuspendResType(), rec->SuspendResIndex());
  // The device was released or its operation has ended, so there is no busy state to clear and the
  // task is resumed directly with "0".
  if (!elem || !elem->IsBusy()) {
    if (elem) log_printf("Task %d suspension expired. %s:%d is not blocking.\n", task,
                         res_type_name(elem->GetResType()), elem->GetResIndex());
    else log_printf("Task %d suspension expired. The resource is not blocking.\n", task);
    if (t) ResumeTask(t, u"0");
    return;
  }
  if (trace_builtins_on())
    rm_task_trace(task, "Task %d suspension expired for %s:%d.\n", task, res_type_name(elem->GetResType()),
                  elem->GetResIndex());
  // The suspend index is forgotten and the task moved from its sleep to Wait before ClearBusy ends
  // the wait with "0", so the task is then in the same state as after an untimed wait.
  rec->ClearSuspendIndex();
  if (t) t->state = TaskState::Wait;
  elem->ClearBusy(task, u"0");
}

// ---- task wrappers ----

bool task_add_dev(int task, RESTYPE type, int index) {
  CPymTask* rec = nullptr;
  CPymDev* elem = nullptr;
  if (!get_pym_task(task, &rec) || !CPymDevMgr::GetPymDev(type, index, &elem)) return false;
  // Ownership is recorded twice, in the element and in the task's slots. If no slot can be filled,
  // the element's owner is cleared again so that both agree.
  elem->SetOwner(task);
  if (rec->AddPymDev(type, index)) return true;
  elem->ClearOwner();
  return false;
}

bool task_remove_dev(int task, RESTYPE type, int index) {
  CPymTask* rec = nullptr;
  CPymDev* elem = nullptr;
  if (!get_pym_task(task, &rec) || !CPymDevMgr::GetPymDev(type, index, &elem)) return false;
  // The element loses its owner even if the task turns out to have no slot for it; the return
  // value reports only the slot.
  elem->ClearOwner();
  return rec->RemovePymDev(type, index);
}

bool task_set_current_dev(int task, RESTYPE type, int index) {
  CPymTask* rec = nullptr;
  return get_pym_task(task, &rec) && rec->SetCurrentDev(type, index);
}

bool task_has_current(int task, RESTYPE type) {
  CPymTask* rec = nullptr;
  return get_pym_task(task, &rec) && rec->HasCurrentDev(type);
}

bool task_clear_current(int task, RESTYPE type) {
  CPymTask* rec = nullptr;
  return get_pym_task(task, &rec) && rec->ClearCurrentDev(type);
}

bool task_current_elem(int task, RESTYPE type, CPymDev** elem) {
  CPymTask* rec = nullptr;
  if (!get_pym_task(task, &rec)) return false;
  // Asked first so that a missing device logs this message rather than the one from GetCurrentDev.
  if (!rec->HasCurrentDev(type))
    return log_errorf("No current %s resource assigned to task %d.", res_type_name(type), task), false;
  return rec->GetCurrentDev(type, elem);
}

bool task_current_index(int task, RESTYPE type, int* index) {
  CPymDev* elem = nullptr;
  if (!task_current_elem(task, type, &elem)) return false;
  *index = elem->GetResIndex();
  return true;
}

bool task_current_cdev(int task, RESTYPE type, CDev** dev) {
  CPymDev* elem = nullptr;
  if (!task_current_elem(task, type, &elem)) return false;
  // An element can be current without having a device behind it, so this is checked before the
  // pointer is handed out.
  if (!elem->HasDev())
    return log_errorf("No current %s resource is assigned to task %d.", res_type_name(type), task), false;
  *dev = elem->Dev();
  return true;
}

bool task_unuse_all(int task) {
  CPymTask* rec = nullptr;
  // Stops at the first device that cannot be released, so false can mean that some are already
  // gone.
  return get_pym_task(task, &rec) && rec->UnUseAllDevs();
}
