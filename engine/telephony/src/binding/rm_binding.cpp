// How a builtin gets its task's device of a resource type: the device it
// holds, its last one, a free one or a newly opened one (for media-side
// types one its trunk can be connected to), and automatic routing.
#include "engine/builtins.h"
#include "engine/task.h"
#include "telephony/pymdev.h"
#include "telephony/pymdevmgr.h"
#include "telephony/pymdevmonitor.h"
#include "telephony/pymtask.h"
#include "telephony/rm_route.h"
#include "velim/confdev.h"
#include "velim/faxdev.h"
#include "velim/mediadev.h"
#include "velim/trunkdev.h"
#include "velim/ttsdev.h"
#include "velim/vrdev.h"

namespace {

// The device manager is started before the record is fetched; every path of get_task_dev depends
// on both.
bool cur_record(CPymTask** rec) {
  return CPymDevMgr::Initialize() && get_pym_task(g_cur_task_nr, rec);
}

// The task left the run list inside the call (queued or waiting for an open).
bool task_suspended() { return g_cur_task && g_cur_task->state != TaskState::Exec; }

// use_dev for get_task_dev: a task that now waits for the device runs its
// builtin again once the device is its own.
bool take_dev(CPymTask& rec, RESTYPE type, int index, bool wait, bool* pending) {
  // use_dev returns true both when the device is ready and when the task now waits for it. The
  // task's state tells them apart: anything but Exec means it was suspended, so it is marked
  // waiting and pending is set.
  if (!use_dev(type, index, wait)) return false;
  if (task_suspended()) {
    rec.SetWaiting();
    *pending = true;
  }
  return true;
}

bool open_for_trunk(CPymTask& rec, RESTYPE type, CPymDev* trunk, bool report, bool wait, bool* pending) {
  int index = -1;
  bool found = false;
  // A device that already suits the trunk is preferred; only when none is found is a new one
  // opened.
  if (!find_compatible_dev(type, trunk, &index, &found)) return false;
  if (found) return take_dev(rec, type, index, wait, pending);
  if (!open_compatible_dev(type, trunk, report)) return false;
  // The waiting mark makes the monitor rerun the builtin when the open completes. Without it the
  // task would resume with the open's result as the builtin's result.
  rec.SetWaiting();
  if (!wait_dev(type, -1, true, false)) return false;
  *pending = true;
  return true;
}

bool open_without_trunk(CPymTask& rec, RESTYPE type, bool reuse, bool wait, bool* pending) {
  int index = -1;
  bool found = false;
  if (!find_free_dev(type, &index, &found, TECHTYPE_Undefined)) return false;
  if (found) return take_dev(rec, type, index, wait, pending);
  bool ready = false;
  if (!use_any_dev(type, &index, &ready, reuse)) return false;
  // Ready means the task's own current device was reused, so there is nothing to wait for and
  // pending stays false.
  if (ready) return true;
  rec.SetWaiting();
  if (!wait_dev(type, -1, true, false)) return false;
  *pending = true;
  return true;
}

}  // namespace

// Tries the current device, then the last one used, then a free or new one. If a device has to
// open, pending is set and the builtin runs twice: the first run starts the open and suspends, and
// the second finds the device current, so with reuse set it goes straight to routing.
bool get_task_dev(RESTYPE type, bool* pending, bool report, bool wait, bool reuse) {
  *pending = false;
  CPymTask* rec = nullptr;
  if (!cur_record(&rec)) return false;
  bool have = reuse && rec->HasCurrentDev(type);
  if (reuse && !have && rec->InMru(type)) {
    int index = -1;
    if (!rec->GetMru(type, &index)) return false;
    have = take_dev(*rec, type, index, wait, pending);
    // A caller willing to wait wants this very device, so its failure is final. One that will not
    // wait goes on to look for another device.
    if (!have && wait) return false;
  }
  if (!have) {
    CPymDev* trunk = nullptr;
    // A trunk is never connected to a trunk.
    const bool viaTrunk = type != RESTYPE_Trunk && rec->HasCurrentDev(RESTYPE_Trunk) &&
                          rec->GetCurrentDev(RESTYPE_Trunk, &trunk);
    // With a current trunk the device must be one that can be connected to it; otherwise any will
    // do.
    bool ok = viaTrunk ? open_for_trunk(*rec, type, trunk, report, wait, pending)
                       : open_without_trunk(*rec, type, reuse, wait, pending);
    if (!ok) return false;
  }
  return auto_route(type, *pending);
}

bool use_dev(RESTYPE type, int index, bool wait) {
  if (!CPymDevMgr::Initialize()) return false;
  const int task = g_cur_task_nr;
  if (CPymDevMgr::IsPymDevInList(type, index)) {
    CPymDev* elem = nullptr;
    if (!CPymDevMgr::GetPymDev(type, index, &elem)) return false;
    // An unowned device is claimed first, and the owner is read again on the next line, so a fresh
    // claim and a device already held both end in task_set_current_dev.
    if (!elem->HasOwner() && !task_add_dev(task, type, index)) return false;
    if (elem->Owner() == task) return task_set_current_dev(task, type, index);
    // The device belongs to another task: queue for it if allowed, else fail without a message
    // from here.
    return wait && queue_dev_waiter(type, index);
  }
  bool ready = false;
  // A second device of the type is allowed here, so a task holding Media:1 can still open Media:3.
  if (!open_dev(type, index, &ready, true)) return false;
  if (ready) return true;
  CPymTask* rec = nullptr;
  if (!get_pym_task(task, &rec)) return false;
  rec->SetWaiting();
  return wait_dev(type, -1, true, false);
}

// True with ready set means the task already had the device open. True without it means an open
// was started and the caller must wait for it, as use_dev does.
bool open_dev(RESTYPE type, int index, bool* ready, bool allowSecond) {
  *ready = false;
  if (!CPymDevMgr::Initialize() || !check_res_index(type, index)) return false;
  const int task = g_cur_task_nr;
  if (is_dev_open(type, index)) {
    if (!is_dev_owner(task, type, index))
      return log_errorf("%s:%d is already open", res_type_name(type), index), false;
    if (!task_set_current_dev(task, type, index)) return false;
    // A reused device has its modes reset, so settings from earlier use do not carry over.
    CPymDevMgr::FindUsed(type, index)->ResetModes();
    *ready = true;
    return true;
  }
  if (!allowSecond && task_has_current(task, type))
    return log_errorf("Task %d already has a %s resource open", task, res_type_name(type)), false;
  int opened = -1;
  // First and last are the same, which limits the range open to this one device.
  return open_dev_range(type, index, index, &opened);
}

bool use_any_dev(RESTYPE type, int* index, bool* ready, bool reuse) {
  *ready = false;
  *index = -1;
  if (!CPymDevMgr::Initialize()) return false;
  const int task = g_cur_task_nr;
  if (reuse && task_has_current(task, type)) {
    CPymDev* elem = nullptr;
    if (!task_current_elem(task, type, &elem)) return false;
    elem->ResetModes();
    *index = elem->GetResIndex();
    *ready = true;
    return true;
  }
  int count = 0;
  // Indexes start at 0, so four devices give the range 0 to 3.
  return CPymDevMgr::GetDevCount(type, &count) && open_dev_range(type, 0, count - 1, index);
}

bool open_dev_range_wait(RESTYPE type, int first, int last) {
  int index = -1;
  return open_dev_range(type, first, last, &index) && wait_dev(type, -1, true, false);
}

bool unuse_task_dev(RESTYPE type) {
  const int task = g_cur_task_nr;
  int index = -1;
  // The silent test comes first, so having no device to release returns false without logging an
  // error.
  if (!task_has_current(task, type) || !task_current_index(task, type, &index)) return false;
  return CPymDevMgr::UnUsePymDev(type, index, task);
}

// While the device is still opening the route waits for the builtin's
// second run, which finds the device and routes it then.
bool auto_route(RESTYPE type, bool pending) {
  if (type == RESTYPE_Trunk || type == RESTYPE_Conf || pending) return true;
  CPymTask* rec = nullptr;
  if (!get_pym_task(g_cur_task_nr, &rec)) return false;
  // Having nothing to route counts as success, since builtins also run without a trunk.
  if (!rec->IsAutoRoute() || !rec->HasCurrentDev(RESTYPE_Trunk)) return true;
  int trunk = -1, index = -1;
  if (!task_current_index(g_cur_task_nr, RESTYPE_Trunk, &trunk) ||
      !task_current_index(g_cur_task_nr, type, &index))
    return false;
  // The flag is not passed on. When a listen completes later, route_one_way has already arranged
  // the wait on the listening device, and for the first direction has marked the task so that the
  // builtin runs again.
  bool routePending = false;
  return route_devs_full_duplex(RESTYPE_Trunk, trunk, type, index, &routePending);
}

// ---- shortcuts for the current task ----

namespace {

template <class T>
bool typed_dev(RESTYPE type, T** out) {
  // The cast below is unchecked, so T must be the class that belongs to the type, as in the pairs
  // that follow.
  CDev* dev = nullptr;
  if (!task_current_cdev(g_cur_task_nr, type, &dev)) return false;
  *out = static_cast<T*>(dev);
  return true;
}

}  // namespace

// These shortcuts only look up what the current task already holds. They acquire nothing, and fail
// with a logged error when there is no current device of the type.
bool get_task_media(CPymDev** elem) { return task_current_elem(g_cur_task_nr, RESTYPE_Media, elem); }
bool get_task_media_index(int* index) { return task_current_index(g_cur_task_nr, RESTYPE_Media, index); }
bool get_task_media_dev(CMediaDev** dev) { return typed_dev(RESTYPE_Media, dev); }
bool get_task_trunk_elem(CPymDev** elem) { return task_current_elem(g_cur_task_nr, RESTYPE_Trunk, elem); }
bool get_task_trunk_index(int* index) { return task_current_index(g_cur_task_nr, RESTYPE_Trunk, index); }
bool get_task_trunk(CTrunkDev** dev) { return typed_dev(RESTYPE_Trunk, dev); }
bool get_task_fax_elem(CPymDev** elem) { return task_current_elem(g_cur_task_nr, RESTYPE_Fax, elem); }
bool get_task_fax(CFaxDev** dev) { return typed_dev(RESTYPE_Fax, dev); }
bool get_task_conf(CConfDev** dev) { return typed_dev(RESTYPE_Conf, dev); }
bool get_task_tts(CTTSDev** dev) { return typed_dev(RESTYPE_TTS, dev); }
bool get_task_vr(CVRDev** dev) { return typed_dev(RESTYPE_VR, dev); }
