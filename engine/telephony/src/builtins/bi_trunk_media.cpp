// The media checks of the trunk builtins: a technology may need a voice
// device beside the trunk to dial, to analyse call progress, to notice
// incoming calls or the remote party's hang-up.
#include "engine/task.h"
#include "telephony/pymdev.h"
#include "telephony/pymdevmgr.h"
#include "velim/trunkdev.h"
#include "bi_trunk.h"

namespace {

// A media device for the task; without 'wait' a device that another task
// owns is not waited for.
RmStep take_media(bool wait) {
  bool pending = false;
  if (!get_task_dev(RESTYPE_Media, &pending, true, wait, true)) return RmStep::Fail;
  return pending || task_suspended() ? RmStep::Suspended : RmStep::Go;
}

RmStep media_for_remote_disconnect(CTrunkDev& trunk) {
  bool need = false;
  if (!trunk.NeedMediaForRemoteDisconnect(&need)) return RmStep::Fail;
  return need ? take_media(true) : RmStep::Go;
}

}  // namespace

CTrunkDev& trunk_of(CPymDev& elem) { return *static_cast<CTrunkDev*>(elem.Dev()); }

bool task_suspended() {
  return g_cur_task && (g_cur_task->state == TaskState::Wait || g_cur_task->state == TaskState::Sleep);
}

void finish_command(CPymDev& elem) {
  if (!task_suspended()) rm_ret_bool(elem, true);
}

RmStep media_for_call(CPymDev& elem, CTrunkDev& trunk) {
  bool dial = false, cpa = false;
  if (!trunk.NeedMediaForDial(&dial)) return RmStep::Fail;
  if (!dial && elem.IsCallAnalysisEnabled() && !trunk.NeedMediaForCPA(&cpa)) return RmStep::Fail;
  if (dial || cpa) return take_media(true);
  return media_for_remote_disconnect(trunk);
}

RmStep media_for_incoming(CTrunkDev& trunk) {
  bool need = false;
  if (!trunk.NeedMediaForIncomingCall(&need)) return RmStep::Fail;
  return need ? take_media(false) : media_for_remote_disconnect(trunk);
}

RmStep media_for_disconnect(CTrunkDev& trunk) {
  if (trunk.IsIncomingCallEnabled()) {
    bool need = false;
    if (!trunk.NeedMediaForIncomingCall(&need)) return RmStep::Fail;
    if (need) return take_media(false);
  }
  return media_for_remote_disconnect(trunk);
}
