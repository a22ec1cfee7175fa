// OrvelRoute (two devices listen to each other) and the task's
// automatic-routing switch.
#include "engine/builtins.h"
#include "engine/task.h"
#include "telephony/pymdevmgr.h"
#include "telephony/pymtask.h"
#include "telephony/rm_builtin.h"
#include "telephony/rm_engine.h"
#include "telephony/rm_route.h"
#include "bi_route.h"

namespace {

// Routes two devices to each other in full duplex and switches automatic routing for the current
// task. bi_orvel_route takes the pair from the task's own trunk and media or from four arguments,
// while set_auto_route changes the record found under the current task number, -1 when there is no
// task.
int cur_task() { return g_cur_task ? g_cur_task->number : -1; }

void bi_orvel_route() {
  // These types serve the call without arguments; the four-argument form overwrites both.
  RESTYPE typeA = RESTYPE_Trunk, typeB = RESTYPE_Media;
  int indexA = -1, indexB = -1;
  if (g_call.argc == 0) {
    if (!get_task_trunk_index(&indexA) || !get_task_media_index(&indexB)) return bi_ret_bool(false);
  } else if (g_call.argc == 4) {
    if (!parse_restype(bi_arg_ansi(0).c_str(), &typeA) ||
        !parse_restype(bi_arg_ansi(2).c_str(), &typeB))
      return bi_ret_bool(false);
    indexA = bi_int(1, 0);
    indexB = bi_int(3, 0);
  } else {
    log_errorf("RouteFullDuplex() must have zero or four arguments.");
    return bi_ret_bool(false);
  }
  bool pending = false;
  bool ok = route_devs_full_duplex(typeA, indexA, typeB, indexB, &pending);
  // Tested before the result is used: a task that routing put into Wait gets no value here.
  if (g_cur_task && g_cur_task->state == TaskState::Wait) return;
  bi_ret_bool(ok);
}

void set_auto_route(bool on) {
  CPymTask* rec = nullptr;
  if (!get_pym_task(cur_task(), &rec)) return bi_ret_bool(false);
  if (on) rec->EnableAutoRoute();
  else rec->DisableAutoRoute();
  bi_ret_bool(true);
}

}  // namespace

void RegisterRouteBuiltins() {
  bi_register({
      {Builtin::OrvelRoute, bi_orvel_route},
      {Builtin::OrvelEnableAutoRoute, [] { set_auto_route(true); }},
      {Builtin::OrvelDisableAutoRoute, [] { set_auto_route(false); }},
  });
  register_tech_builtins();
}
