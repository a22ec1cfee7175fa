// CPymDevMgr: one CPymDev element per resource of the system, and the
// binding operations by which a builtin gets its task's device of a resource
// type (the device it holds, its last one, a free one or a newly opened one,
// possibly waiting behind another task), gives devices back and hands a
// released device to the next waiting task. Every operation reports its
// failure through log_errorf before it returns false. Engine thread only.
#pragma once
#include <memory>

#include "telephony/pymdevmonitor.h"
#include "velim/enums.h"

class CDev;
class CPymDev;
class CPymDevMonitor;
class CTrunkDev;
class CMediaDev;
class CFaxDev;
class CConfDev;
class CTTSDev;
class CVRDev;

class CPymDevMgr {
 public:
  static bool Initialize();
  static bool GetDevCount(RESTYPE type, int* count);
  static bool IsPymDevInList(RESTYPE type, int index);
  static bool GetPymDev(RESTYPE type, int index, CPymDev** elem);
  static bool AddDev(RESTYPE type, int index, CPymDev** elem);
  static bool RemovePymDev(RESTYPE type, int index);
  static bool UnUsePymDev(RESTYPE type, int index, int task);
  // Elements in vector order (for the operator's view); null past the end.
  static CPymDev* Elem(int n);
  static int ElemCount();
  // The used element of a device, null when none (no message).
  static CPymDev* FindUsed(RESTYPE type, int index);
  // What an element tells the manager's indexes: it got a device, it is
  // about to lose it, it is free for the next open.
  static void Bound(CPymDev& elem);
  static void Unbound(CPymDev& elem);
  static void Freed(CPymDev& elem);
  // A cleared element's monitor may still be on the call stack: it is kept
  // until FreeRetiredMonitors, which runs when no callback is active.
  static void RetireMonitor(std::unique_ptr<CPymDevMonitor> monitor);
  static void FreeRetiredMonitors();
};

bool check_res_index(RESTYPE type, int index);
bool is_dev_open(RESTYPE type, int index);
bool is_dev_owner(int task, RESTYPE type, int index);
bool find_free_dev(RESTYPE type, int* index, bool* found, TECHTYPE tech);
bool find_compatible_dev(RESTYPE type, CPymDev* trunk, int* index, bool* found);
bool open_dev_range(RESTYPE type, int first, int last, int* index);
bool open_compatible_dev(RESTYPE type, CPymDev* trunk, bool report);
bool attach_dev(CDev* dev, CPymDev* elem, CPymDevMonitor* monitor);
bool close_dev_elem(int task, RESTYPE type, int index);
// A closed device is deleted once its state change is handled: its element
// refuses the tasks queued for it and lets it go.
void let_go_closed_dev(CPymDev& elem);
bool queue_dev_waiter(RESTYPE type, int index);
// Gives a released device to the first task of its queue that can take
// it; a task that cannot (it holds twenty devices) is refused with "0".
bool hand_dev_to_waiter(RESTYPE type, int index);
// Whether the task waits (engine state Wait) in a device's queue; it waits
// in at most one.
bool is_dev_waiter(int task);
// Takes the task out of the queue it waits in, if any; the tasks before and
// after it are linked to each other.
void leave_dev_queue(int task);

// The operations the builtins call (for the current task).
// Afterwards the task has a current device of the type, or is suspended
// until it has; 'pending' true: suspended while a device opens for it, the
// builtin must stop at once (it runs again when the device is ready).
bool get_task_dev(RESTYPE type, bool* pending, bool report, bool wait, bool reuse);
bool use_dev(RESTYPE type, int index, bool wait);
bool open_dev(RESTYPE type, int index, bool* ready, bool allowSecond);
bool use_any_dev(RESTYPE type, int* index, bool* ready, bool reuse);
bool open_dev_range_wait(RESTYPE type, int first, int last);
bool unuse_task_dev(RESTYPE type);
bool auto_route(RESTYPE type, bool pending);

// Shortcuts for the current task's current device of a type.
bool get_task_media(CPymDev** elem);
bool get_task_media_index(int* index);
bool get_task_media_dev(CMediaDev** dev);
bool get_task_trunk_elem(CPymDev** elem);
bool get_task_trunk_index(int* index);
bool get_task_trunk(CTrunkDev** dev);
bool get_task_fax_elem(CPymDev** elem);
bool get_task_fax(CFaxDev** dev);
bool get_task_conf(CConfDev** dev);
bool get_task_tts(CTTSDev** dev);
bool get_task_vr(CVRDev** dev);
