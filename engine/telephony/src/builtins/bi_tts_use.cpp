// tts_use_devs and vr_use_devs: the speech device first, taken without
// routing, then its media device, then the speech device again with the
// task's own auto-route, which connects the two.
#include "engine/task.h"
#include "telephony/pymdev.h"
#include "telephony/pymdevmgr.h"
#include "telephony/pymtask.h"
#include "velim/ttsdev.h"
#include "velim/vrdev.h"
#include "bi_tts_use.h"

namespace {

// Gets a speech builtin the devices it runs on. speech_elem calls speech_use_devs and turns its
// step into an element or null, and take folds the result and the pending flag of get_task_dev
// into one step. Any step other than Go is passed up at once.
bool needs_media(RESTYPE type, CDev& dev, bool* need) {
  return type == RESTYPE_TTS ? static_cast<CTTSDev&>(dev).NeedMedia(need)
                             : static_cast<CVRDev&>(dev).NeedMedia(need);
}

RmStep take(RESTYPE type) {
  bool pending = false;
  if (!get_task_dev(type, &pending, true, true, true)) return RmStep::Fail;
  return pending ? RmStep::Suspended : RmStep::Go;
}

}  // namespace

RmStep speech_use_devs(RESTYPE type) {
  CPymTask* rec = nullptr;
  if (!get_pym_task(g_cur_task_nr, &rec)) return RmStep::Fail;
  const bool autoRoute = rec->IsAutoRoute();
  rec->DisableAutoRoute();
  const RmStep first = take(type);
  // Restored before the step is looked at, so a suspended or failed take does not leave the task
  // with auto-route off. Otherwise the builtin's next run would read the setting as off and never
  // route the two devices.
  if (autoRoute) rec->EnableAutoRoute();
  if (first != RmStep::Go) return first;
  CDev* dev = nullptr;
  bool need = false;
  if (!task_current_cdev(g_cur_task_nr, type, &dev) || !needs_media(type, *dev, &need)) return RmStep::Fail;
  if (!need) return RmStep::Go;
  const RmStep media = take(RESTYPE_Media);
  if (media != RmStep::Go) return media;
  return take(type);
}

CPymDev* speech_elem(RESTYPE type, RmKind kind, bool idle) {
  const RmStep step = speech_use_devs(type);
  CPymDev* elem = nullptr;
  if (step == RmStep::Suspended) return nullptr;
  if (step == RmStep::Fail || !task_current_elem(g_cur_task_nr, type, &elem) || !elem->HasDev() ||
      (idle && !elem->CheckIdle())) {
    rm_fail(kind);
    return nullptr;
  }
  return elem;
}

int speech_arg(int k) { return rm_arg_int(k, 0); }
