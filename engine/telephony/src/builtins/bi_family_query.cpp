// Family members that read a device's identity and ownership: GetIndex,
// GetTech, GetTechIndex, GetState, GetOwnerTask, GetCount.
#include "bi_family.h"

#include "engine/builtins.h"
#include "engine/task.h"
#include "telephony/pymdev.h"
#include "telephony/pymdevmgr.h"
#include "telephony/pymtask.h"
#include "telephony/rm_builtin.h"
#include "velim/dev.h"
#include "velim/enum_names.h"

namespace {

// The value as a number (first argument 1) or as its name without prefix.
void ret_named(int value, const char* name, CPymDev* elem) {
  // Any first argument other than 1, or none, selects the name.
  const bool numeric = bi_int(0, 0) == 1;
  if (numeric) {
    if (elem) return rm_ret_int(*elem, value);
    return bi_ret_int(value);
  }
  if (elem) return rm_ret_ansi(*elem, StripPrefix(name));
  bi_ret_ansi(StripPrefix(name));
}

// Whether the current task has a device of the type (then results are kept).
CPymDev* current_elem(RESTYPE type) {
  CPymTask* rec = nullptr;
  CPymDev* elem = nullptr;
  if (!get_pym_task(g_cur_task_nr, &rec) || !rec->HasCurrentDev(type) || !rec->GetCurrentDev(type, &elem))
    return nullptr;
  return elem;
}

}  // namespace

// Only looks up the current index and takes no device, so a task without one gets -1.
void bi_fam_get_index() {
  int index = -1;
  if (!task_current_index(g_cur_task_nr, cur_family_type(), &index)) index = -1;
  bi_ret_int(index);
}

void bi_fam_get_tech() {
  CPymDev* elem = rm_take(cur_family_type());
  // A null element can mean a suspended task, which must get no result yet; any other null goes on
  // and is reported as TECHTYPE_Undefined.
  if (rm_suspended()) return;
  TECHTYPE tech = TECHTYPE_Undefined;
  if (!elem || !elem->Dev()->GetTech(&tech)) tech = TECHTYPE_Undefined;
  ret_named(tech, TechTypeToStr(tech), elem);
}

void bi_fam_get_tech_index() {
  CPymDev* elem = rm_take(cur_family_type(), RmKind::Int);
  if (elem) rm_ret_int(*elem, elem->Dev()->GetTechIndex());
}

void bi_fam_get_state() {
  const RESTYPE type = cur_family_type();
  CPymDev* elem = nullptr;
  // An index of 0 or more in the second argument looks at that device whoever owns it. Without one
  // the task's own device is taken, which may suspend the task.
  if (bi_int(1, -1) >= 0) {
    if (!CPymDevMgr::GetPymDev(type, bi_int(1, 0), &elem)) elem = nullptr;
  } else {
    elem = rm_take(type);
    if (rm_suspended()) return;
  }
  // An element can exist without a device, so HasDev is checked before Dev is used.
  const DEVSTATE state = elem && elem->HasDev() ? elem->Dev()->GetState() : DEVSTATE_Undefined;
  ret_named(state, DevStateToStr(state), nullptr);
}

void bi_fam_get_owner_task() {
  const RESTYPE type = cur_family_type();
  CPymDev* elem = nullptr;
  int owner = -1;
  // The result is the owning task's number, -2 when the device has no owner, or -1 when the lookup
  // fails.
  if (CPymDevMgr::GetPymDev(type, bi_int(0, 0), &elem)) owner = elem->HasOwner() ? elem->Owner() : -2;
  if (CPymDev* cur = current_elem(type)) return rm_ret_int(*cur, owner);
  bi_ret_int(owner);
}

void bi_fam_get_count() {
  const RESTYPE type = cur_family_type();
  // No argument or -2 counts all devices of the type, -1 those of the current task, and another
  // number those of that task; a failed count gives -1.
  const int task = bi_int(0, -2);
  int count = -1;
  if (task == -2) {
    if (!CPymDevMgr::GetDevCount(type, &count)) count = -1;
  } else {
    CPymTask* rec = nullptr;
    if (!get_pym_task(task == -1 ? g_cur_task_nr : task, &rec) || !rec->CountDevs(type, &count)) count = -1;
  }
  if (CPymDev* cur = current_elem(type)) return rm_ret_int(*cur, count);
  bi_ret_int(count);
}
