// What the resource manager does when a task ends or is hung up.
#include "board_tables.h"
#include "trunk_tables.h"
#include "engine/builtins.h"
#include "engine/scheduler.h"
#include "engine/task.h"
#include "telephony/pymdev.h"
#include "telephony/pymdevmgr.h"
#include "telephony/pymtask.h"
#include "telephony/rm_engine.h"

// The most-recently-used list stays: the next task in the slot starts with
// the devices its predecessor used last.
void rm_task_end(int task) {
  CPymTask* rec = nullptr;
  // Nothing to give back while no task has used the binding.
  if (!CPymTaskMgr::IsStarted() || !get_pym_task(task, &rec)) return;
  // Waits of the ended task are over: a device still busy for it must not
  // stay busy for the next owner.
  for (int n = 0; n < kPymTaskSlots; ++n)
    if (CPymDev* e = rec->SlotType(n) ? CPymDevMgr::FindUsed(rec->SlotType(n), rec->SlotIndex(n)) : nullptr) {
      e->ClearBusyFlag();
      e->SetAsyncCall(false);
      e->SetAsyncWait(false);
    }
  // Nor is a device handed to it any more.
  leave_dev_queue(task);
  rec->UnUseAllDevs();
  rec->SetTask(-1);
  rec->EnableAutoRoute();
}

// A task suspended on one of its devices keeps waiting for that device's
// completion (which an abort brings) and goes to its handler then; any
// other wait or sleep is cancelled at once.
void deliver_hangup(int task) {
  TaskContext* t = task_by_number(task);
  if (!t || t->state == TaskState::Stop) return;
  CPymTask* rec = nullptr;
  if ((t->flags & kTaskHangupDeferred) || t->state == TaskState::WaitR4Event) {
    t->flags |= kTaskHangupPending;
    return;
  }
  if (t->state == TaskState::Exec) return JumpToOnsignal(t);
  if (t->state == TaskState::Wait) fx_stop_task_channel(t);
  if (t->state == TaskState::Sleep) dcb_cancel_wait(t);
  if (t->state == TaskState::Wait || t->state == TaskState::Sleep) {
    dti_cancel_wait(t);
    gc_cancel_wait(t);
  }
  // A task in a device's queue waits for no device of its own.
  const bool queued = is_dev_waiter(task);
  bool onDevice = false;
  if (get_pym_task(task, &rec))
    for (int n = 0; n < kPymTaskSlots && !onDevice && !queued; ++n)
      if (CPymDev* e = rec->SlotType(n) ? CPymDevMgr::FindUsed(rec->SlotType(n), rec->SlotIndex(n)) : nullptr)
        onDevice = e->IsBusy();
  t->flags |= kTaskHangupPending;
  if (onDevice) return;
  // The builtin it waited in is left for the handler: never run it again,
  // and never hand it the device it queued for.
  if (rec) rec->ClearWaiting();
  leave_dev_queue(task);
  list_unlink(t);
  t->wakeCallback = nullptr;
  ResumeTask(t, u"");
}

namespace {

// The value is already on the stack for the handler's return.
void continue_in_handler(TaskContext* t) {
  list_unlink(t);
  t->state = TaskState::Exec;
  list_push_front(g_run_list, t);
}

}  // namespace

void continue_in_onsignal(TaskContext* t, const char16_t* value) {
  task_push_call_value(t, value);
  JumpToOnsignal(t);
  task_sleep(t, 0, continue_in_handler);
}
