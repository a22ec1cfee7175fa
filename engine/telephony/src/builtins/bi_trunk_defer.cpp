// Deferred hang-up: while a task holds deferrals, a hang-up only marks it
// pending; clearing the last deferral delivers it to the onsignal handler.
#include "engine/builtins.h"
#include "engine/scheduler.h"
#include "engine/task.h"
#include "bi_trunk.h"

namespace {

// The builtin's value is already on the stack for the handler's return.
void continue_in_handler(TaskContext* t) {
  list_unlink(t);
  t->state = TaskState::Exec;
  list_push_front(g_run_list, t);
}

// One deferral fewer; at none, a pending hang-up goes to the handler.
int clear_one(TaskContext* t) {
  if (--t->deferDepth > 0) return t->deferDepth;
  t->flags &= static_cast<std::uint8_t>(~kTaskHangupDeferred);
  if ((t->flags & kTaskHangupPending) && t->onsignal != 0) {
    t->flags &= static_cast<std::uint8_t>(~kTaskHangupPending);
    task_push_str(t, u"0");
    JumpToOnsignal(t);
    task_sleep(t, 0, continue_in_handler);
  }
  return 0;
}

void bi_defer() {
  TaskContext* t = g_cur_task;
  if (!t) return bi_ret_int(-1);
  ++t->deferDepth;
  t->flags |= kTaskHangupDeferred;
  bi_ret_int(t->deferDepth);
}

void bi_clear_defer() {
  TaskContext* t = g_cur_task;
  if (!t) return bi_ret_int(-1);
  if (t->deferDepth == 0) {
    bi_error("303 No matching 'TrunkDeferOnHangup()'");
    return bi_ret_int(-1);
  }
  bi_ret_int(clear_one(t));
}

void bi_clear_all_defer() {
  TaskContext* t = g_cur_task;
  bi_ret_int(0);
  while (t && t->deferDepth > 0) clear_one(t);
}

}  // namespace

void register_trunk_defer() {
  bi_register({
      {Builtin::TrunkDeferOnHangup, bi_defer},
      {Builtin::TrunkClearDeferOnHangup, bi_clear_defer},
      {Builtin::TrunkClearAllDeferOnHangup, bi_clear_all_defer},
  });
}
