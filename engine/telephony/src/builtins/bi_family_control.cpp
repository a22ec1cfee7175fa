// Family members that control a device: Reset, Abort, ListenTo, Unlisten,
// Wait, EnableAsync, DisableAsync, WaitStateChange.
#include "bi_family.h"

#include "engine/builtins.h"
#include "engine/task.h"
#include "telephony/pymdev.h"
#include "telephony/pymdevmgr.h"
#include "telephony/pymdevmonitor.h"
#include "telephony/rm_builtin.h"
#include "telephony/rm_engine.h"
#include "velim/dev.h"
#include "velim/devmgr.h"

namespace {

// The device named by the optional index argument (any task's), else the
// task's own; null after the failure value (or while the task waits).
CPymDev* named_or_own(RESTYPE type) {
  CPymDev* elem = nullptr;
  if (g_call.argc > 0) {
    if (!CPymDevMgr::GetPymDev(type, bi_int(0, 0), &elem)) return bi_ret_bool(false), nullptr;
  } else if (!(elem = rm_take(type))) {
    return nullptr;
  }
  if (!elem->HasDev()) {
    bi_error("The %s resource %d is not assigned to any task.", res_type_name(type),
             bi_int(0, -1));
    return bi_ret_bool(false), nullptr;
  }
  return elem;
}

// Own device, idle: the element, or null after the failure value.
CPymDev* own_idle(RESTYPE type) {
  CPymDev* elem = rm_take(type);
  if (elem && !elem->CheckIdle()) return bi_ret_bool(false), nullptr;
  return elem;
}

}  // namespace

// A reset of another task's device returns at once, as an abort does: the
// caller has nothing of its own to wait on.
void bi_fam_reset() {
  const RESTYPE type = cur_family_type();
  CPymDev* elem = named_or_own(type);
  if (!elem) return;
  bool already = false;
  if (!elem->Dev()->Reset(&already)) return bi_ret_bool(false);
  if (already || elem->Owner() != g_cur_task_nr) return bi_ret_bool(true);
  bi_ret_bool(wait_dev(type, -1, true, false));
}

void bi_fam_abort() {
  const RESTYPE type = cur_family_type();
  CPymDev* elem = named_or_own(type);
  if (!elem) return;
  const bool async = elem->Dev()->InAsyncOperation();
  if (!elem->Dev()->Abort()) return bi_ret_bool(false);
  if (elem->Owner() != g_cur_task_nr || !elem->IsCurrent()) return bi_ret_bool(true);
  bi_ret_bool(async ? wait_dev_pending(type, true) : wait_dev(type, -1, true, false));
}

void bi_fam_listen_to() {
  const RESTYPE type = cur_family_type();
  CPymDev* elem = rm_take(type);
  if (!elem) return;
  RESTYPE other = RESTYPE_Undefined;
  if (!parse_restype(bi_arg_ansi(0).c_str(), &other) || !elem->CheckIdle()) return rm_ret_bool(*elem, false);
  TECHTYPE tech = TECHTYPE_Undefined;
  int techIndex = 0;
  bool pending = false;
  const bool ok = CDevMgr::ResToTech(other, bi_int(1, 0), &tech, &techIndex) &&
                  elem->Dev()->ListenTo(tech, techIndex, &pending) && wait_dev_pending(type, pending);
  rm_ret_bool(*elem, ok);
}

void bi_fam_unlisten() {
  const RESTYPE type = cur_family_type();
  CPymDev* elem = own_idle(type);
  if (!elem) return;
  bool pending = false;
  rm_ret_bool(*elem, elem->Dev()->Unlisten(&pending) && wait_dev_pending(type, pending));
}

void bi_fam_wait() {
  CPymDev* elem = rm_take(cur_family_type());
  if (elem && !elem->WaitAsync()) bi_ret_bool(false);
}

void bi_fam_enable_async() {
  CPymDev* elem = own_idle(cur_family_type());
  if (elem) bi_ret_bool(elem->EnableAsync());
}

void bi_fam_disable_async() {
  CPymDev* elem = own_idle(cur_family_type());
  if (elem) bi_ret_bool(elem->DisableAsync());
}

void bi_fam_wait_state_change() {
  const RESTYPE type = cur_family_type();
  CPymDev* elem = own_idle(type);
  if (elem) bi_ret_bool(wait_dev(type, rm_arg_int(0, -1), true, true));
}
