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
bool suspend_for_listen(CPymTask& rec, RESTYPE type, bool first) {
  if (first) rec.SetWaiting();
  if (wait_dev_pending(type, true)) return true;
  if (first) rec.ClearWaiting();
  return false;
}

}  // namespace

bool route_one_way(TECHTYPE tech, int techIndex, bool* pending, CDev& listener, bool first) {
  *pending = false;
  bool ok = listener.ListenTo(tech, techIndex, pending);
  const RESTYPE type = listener.GetResType();
  CPymTask* rec = nullptr;
  const bool hasRec = get_pym_task(g_cur_task_nr, &rec);
  // A listen that completes later is only a success for a task that can
  // wait for it on its own device of the listener's type.
  if (ok && *pending) ok = hasRec && suspend_for_listen(*rec, type, first);
  CPymDev* elem = nullptr;
  if (hasRec && rec->HasCurrentDev(type) && rec->GetCurrentDev(type, &elem)) elem->SetBoolResult(ok);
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
