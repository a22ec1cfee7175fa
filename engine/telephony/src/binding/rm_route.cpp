// Full-duplex routing of two scripts' devices.
#include "telephony/rm_route.h"

#include "engine/builtins.h"
#include "engine/task.h"
#include "telephony/pymdev.h"
#include "telephony/pymdevmgr.h"
#include "telephony/pymdevmonitor.h"
#include "telephony/pymtask.h"
#include "velim/dev.h"

namespace {

// 'first': the completion runs the builtin again for the second direction.
bool suspend_for_listen(CPymTask& rec, CPymDev& listener, bool first) {
  if (first) rec.SetWaiting();
  if (rec.suspend_on_elem(listener, -1, true, false)) return true;
  if (first) rec.ClearWaiting();
  return false;
}

// The element a listen of 'listener' is waited on: the listener's own,
// since its completion reaches only its owner. Null (reported) when the
// task does not own the listener.
CPymDev* wait_elem(CPymTask& rec, CDev& listener) {
  const RESTYPE type = listener.GetResType();
  const int index = listener.GetResIndex();
  CPymDev* elem = CPymDevMgr::FindUsed(type, index);
  if (elem && elem->Owner() == rec.GetTask()) return elem;
  CPymDev* current = nullptr;
  if (rec.GetCurrentDev(type, &current))
    log_errorf("%s:%d is not owned by this task. Its listen cannot be waited for.", res_type_name(type), index);
  return nullptr;
}

}  // namespace

bool route_one_way(TECHTYPE tech, int techIndex, bool* pending, CDev& listener, bool first) {
  *pending = false;
  bool ok = listener.ListenTo(tech, techIndex, pending);
  const RESTYPE type = listener.GetResType();
  CPymTask* rec = nullptr;
  const bool hasRec = get_pym_task(g_cur_task_nr, &rec);
  // A listen that completes later is only a success for a task that can
  // wait for it on the listening device.
  CPymDev* waitedOn = nullptr;
  if (ok && *pending) {
    waitedOn = hasRec ? wait_elem(*rec, listener) : nullptr;
    ok = waitedOn && suspend_for_listen(*rec, *waitedOn, first);
    if (!ok) waitedOn = nullptr;
  }
  // The outcome is the pending result of the device waited on, else of
  // the task's current device of the listener's type.
  CPymDev* elem = waitedOn;
  if (!elem && hasRec && rec->HasCurrentDev(type)) rec->GetCurrentDev(type, &elem);
  if (elem) elem->SetBoolResult(ok);
  return ok;
}

bool route_devs_full_duplex(RESTYPE typeA, int indexA, RESTYPE typeB, int indexB, bool* pending) {
  *pending = false;
  CPymDev* a = nullptr;
  CPymDev* b = nullptr;
  CDev* devA = nullptr;
  CDev* devB = nullptr;
  if (!CPymDevMgr::GetPymDev(typeA, indexA, &a) || !a->GetDev(&devA) || !devA ||
      !CPymDevMgr::GetPymDev(typeB, indexB, &b) || !b->GetDev(&devB) || !devB)
    return false;
  TECHTYPE techA = TECHTYPE_Undefined, techB = TECHTYPE_Undefined;
  if (!devA->GetTech(&techA) || !devB->GetTech(&techB)) return false;
  bool canListen = false;
  if (!devA->ListenIsSupported(&canListen)) return false;
  if (canListen) {
    if (!route_one_way(techB, devB->GetTechIndex(), pending, *devA, true)) return false;
    if (*pending) return true;  // the second direction follows in the builtin's second run
  }
  if (!devB->ListenIsSupported(&canListen)) return false;
  if (!canListen) return true;
  return route_one_way(techA, devA->GetTechIndex(), pending, *devB, false);
}
