// CPymTask: the binding's record of one task slot: the devices the task owns
// (20 slots), the most-recently-used device of each resource type, the
// device it is suspended on, and its auto-route and preparatory-step flags.
// CPymTaskMgr keeps one record per task slot ([Task] MaxCount).
// Engine thread only.
#pragma once
#include "velim/enums.h"

class CDev;
class CPymDev;

constexpr int kPymTaskSlots = 20;

class CPymTask {
 public:
  CPymTask() { Clear(); }
  // Like a new record, but the ConfAddParty step stays.
  void Clear();

  void SetTask(int task) { m_nTask = task; }
  int GetTask() const { return m_nTask; }

  bool AddPymDev(RESTYPE type, int index);
  bool RemovePymDev(RESTYPE type, int index);
  bool GetCurrentDev(RESTYPE type, CPymDev** elem);
  bool HasCurrentDev(RESTYPE type);
  bool ClearCurrentDev(RESTYPE type);
  bool SetCurrentDev(RESTYPE type, int index);
  bool SetMru(RESTYPE type, int index);
  bool GetMru(RESTYPE type, int* index);
  bool InMru(RESTYPE type) const;
  bool CountDevs(RESTYPE type, int* count) const;
  // Gives back every owned device in slot order; stops at the first failure.
  bool UnUseAllDevs();
  // The device in slot n (type 0 when empty).
  RESTYPE SlotType(int n) const { return m_slotResType[n]; }
  int SlotIndex(int n) const { return m_slotResIndex[n]; }

  bool IsAutoRoute() const { return m_bAutoRoute; }
  void EnableAutoRoute() { m_bAutoRoute = true; }
  void DisableAutoRoute() { m_bAutoRoute = false; }

  void SetAddPartyStep(int step) { m_nAddPartyStep = step; }
  void ResetAddPartyStep() { m_nAddPartyStep = 1; }
  int GetAddPartyStep() const { return m_nAddPartyStep; }

  // The pending builtin runs again when its preparatory device step ends.
  void SetWaiting() { m_bWaiting = true; }
  void ClearWaiting() { m_bWaiting = false; }
  bool IsWaiting() const { return m_bWaiting; }

  bool IsStateWait() const { return m_bStateWait; }
  void SetStateWait(bool on) { m_bStateWait = on; }

  // The device the task was last suspended on (index -1: none).
  void SetSuspendDev(RESTYPE type, int index) {
    m_nSuspendResType = type;
    m_nSuspendResIndex = index;
  }
  void ClearSuspendIndex() { m_nSuspendResIndex = -1; }
  RESTYPE SuspendResType() const { return m_nSuspendResType; }
  int SuspendResIndex() const { return m_nSuspendResIndex; }

  int GetNextWaiter() const { return m_nNextWaiter; }
  void SetNextWaiter(int task) { m_nNextWaiter = task; }

  // Records and performs the suspension of the task on its current device
  // of the type: busy mark, sleep with a time-out or off the run list.
  bool suspend_on_dev(RESTYPE type, int timeout, bool suspend, bool stateWait);
  // The same on one of the task's devices, current or not.
  bool suspend_on_elem(CPymDev& elem, int timeout, bool suspend, bool stateWait);

 private:
  RESTYPE m_slotResType[kPymTaskSlots];
  int m_slotResIndex[kPymTaskSlots];
  RESTYPE m_mruResType[kPymTaskSlots];
  int m_mruResIndex[kPymTaskSlots];
  int m_nSuspendResIndex;
  RESTYPE m_nSuspendResType;
  bool m_bStateWait;
  bool m_bWaiting;
  int m_nTask;
  int m_nNextWaiter;
  bool m_bAutoRoute;
  int m_nAddPartyStep = 1;
};

class CPymTaskMgr {
 public:
  static bool Initialize();
  static bool IsStarted();
  // Wake-up action of a device time-out.
  static void TaskSleepCallBack(int task);
};

// The record of a task number (stored into it on every look-up).
bool get_pym_task(int task, CPymTask** rec);

// Task wrappers (task number first).
bool task_add_dev(int task, RESTYPE type, int index);
bool task_remove_dev(int task, RESTYPE type, int index);
bool task_set_current_dev(int task, RESTYPE type, int index);
bool task_has_current(int task, RESTYPE type);
bool task_clear_current(int task, RESTYPE type);
bool task_current_elem(int task, RESTYPE type, CPymDev** elem);
bool task_current_index(int task, RESTYPE type, int* index);
bool task_current_cdev(int task, RESTYPE type, CDev** dev);
bool task_unuse_all(int task);
