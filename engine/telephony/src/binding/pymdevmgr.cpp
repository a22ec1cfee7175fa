// CPymDevMgr: the element vector (one element per resource of the system)
// and the operations that open, find, give back and hand over devices.
#include "telephony/pymdevmgr.h"

#include <algorithm>
#include <functional>
#include <map>
#include <new>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/builtins.h"
#include "engine/task.h"
#include "telephony/pymdev.h"
#include "telephony/pymdevmonitor.h"
#include "telephony/pymtask.h"
#include "telephony/rm_builtin.h"
#include "velim/dev.h"
#include "velim/devmgr.h"
#include "velim/enum_names.h"
#include "velim/errors.h"

namespace {

constexpr int kMaxResTypes = 20;

std::vector<CPymDev>* g_devs = nullptr;
std::vector<std::unique_ptr<CPymDevMonitor>> g_retired;
bool g_failed = false;

// The elements holding a device, by the device's type and index, in vector
// order: the builtins find their devices without a walk over every element.
// The key of each bound element is kept: a device may be gone by the time
// its element lets go of it.
using DevKey = std::pair<RESTYPE, int>;
std::map<DevKey, std::set<CPymDev*>> g_boundDevices;
std::unordered_map<const CPymDev*, DevKey> g_keyOf;
// Every element below this position is used: an open looks from here.
std::size_t g_firstFree = 0;
// The element each task last queued in; a task waits in no other queue.
std::unordered_map<int, CPymDev*> g_queuedIn;

bool in_table(const CPymDev& e) {
  const std::less<const CPymDev*> before;
  return g_devs && !g_devs->empty() && !before(&e, g_devs->data()) && before(&e, g_devs->data() + g_devs->size());
}

bool mgr_error(int code, const char* fmt, int value = 0) {
  return ErrStore("OvPymDevMgr", __LINE__), Err_(code, fmt, value);
}

bool count_all(int* total) {
  int typeCount = 0;
  RESTYPE types[kMaxResTypes + 32] = {};
  if (!CDevMgr::GetResTypeCount(&typeCount)) return false;
  if (typeCount > kMaxResTypes) return mgr_error(3, "CPymDevMgr::InitializePymDevs(): ResTypes[] is too small %d.", kMaxResTypes);
  if (!CDevMgr::GetResTypes(types)) return false;
  *total = 0;
  for (int n = 0; n < typeCount; ++n) {
    int count = 0;
    if (!CPymDevMgr::GetDevCount(types[n], &count)) return false;
    *total += count;
  }
  return true;
}

bool InitializePymDevs() {
  int total = 0;
  if (!count_all(&total)) return false;
  g_devs = new (std::nothrow) std::vector<CPymDev>;
  if (!g_devs) return mgr_error(2, "CPymDevMgr::InitializePymDevs(): STL new m_pPymDevs <vector> failed");
  try {
    std::vector<CPymDev> filled(static_cast<std::size_t>(total));
    g_devs->swap(filled);
  } catch (const std::bad_alloc&) {
    delete g_devs;
    g_devs = nullptr;
    return mgr_error(4, "CPymDevMgr::InitializePymDevs(): STL reserve m_pPymDevs(%d) failed", total + 1);
  }
  return true;
}

// Opening failed after the element was taken: nothing of it stays. The
// element's monitor leaves with it (a closing device still calls it).
bool undo_open(CPymDev* elem, CDev* dev) {
  elem->Clear();
  if (dev) CDevMgr::Close(*dev);
  return false;
}

// Takes the head off the device's queue; -1 when the queue is empty.
int pop_waiter(CPymDev& elem) {
  int head = -1;
  CPymTask* rec = nullptr;
  if (!elem.GetWaiter(&head) || head < 0 || !get_pym_task(head, &rec)) return -1;
  if (rec->GetNextWaiter() >= 0) elem.SetWaiter(rec->GetNextWaiter());
  else elem.ClearWaiter();
  rec->SetNextWaiter(-1);
  return head;
}

// The task taken off a queue, when it still waits there: one that ended or
// was sent on while it waited is passed over.
TaskContext* waiting_task(int task) {
  TaskContext* t = task_by_number(task);
  return t && t->state == TaskState::Wait ? t : nullptr;
}

// A queued task that does not get the device: "0" (a builtin queued on its
// way is not run again).
void refuse_waiter(TaskContext* t) {
  CPymTask* rec = nullptr;
  if (get_pym_task(t->number, &rec)) rec->ClearWaiting();
  ResumeTask(t, u"0");
}

// A device that closes is handed to none of the tasks queued for it.
void refuse_waiters(CPymDev& elem) {
  for (int head; (head = pop_waiter(elem)) >= 0;)
    if (TaskContext* t = waiting_task(head)) refuse_waiter(t);
}

// A queued task takes the device as owner and current device, or takes
// nothing. Its refusal (all twenty slots held) is an error line of its own,
// not a failure of the builtin that gave the device back.
bool take_for_waiter(int task, RESTYPE type, int index) {
  return rm_task_step(task, [&] {
    if (!task_add_dev(task, type, index)) return false;
    if (task_set_current_dev(task, type, index)) return true;
    task_remove_dev(task, type, index);
    return false;
  });
}

}  // namespace

bool CPymDevMgr::Initialize() {
  if (g_devs) return true;
  if (g_failed)
    return mgr_error(1, "CPymDevMgr::Initialize(): Resource Manager startup failed, cannot use Resource Manager.");
  if (InitializePymDevs()) return true;
  g_failed = true;
  return false;
}

bool CPymDevMgr::GetDevCount(RESTYPE type, int* count) {
  if (CDevMgr::GetResDevCount(type, count)) return true;
  return ErrStore("OvPymDevMgr", __LINE__),
         Err_(5, "CPymDevMgr::GetDevCount(): CDevMgr::GetResDevCount(%s)", res_type_name(type));
}

CPymDev* CPymDevMgr::Elem(int n) {
  if (!g_devs || n < 0 || n >= static_cast<int>(g_devs->size())) return nullptr;
  return &(*g_devs)[static_cast<std::size_t>(n)];
}

int CPymDevMgr::ElemCount() { return g_devs ? static_cast<int>(g_devs->size()) : 0; }

CPymDev* CPymDevMgr::FindUsed(RESTYPE type, int index) {
  auto it = g_boundDevices.find({type, index});
  if (it == g_boundDevices.end()) return nullptr;
  for (CPymDev* e : it->second)
    if (e->IsUsed()) return e;
  return nullptr;
}

void CPymDevMgr::Bound(CPymDev& elem) {
  if (!in_table(elem)) return;
  const DevKey key{elem.GetResType(), elem.GetResIndex()};
  g_keyOf[&elem] = key;
  g_boundDevices[key].insert(&elem);
}

void CPymDevMgr::Unbound(CPymDev& elem) {
  auto key = g_keyOf.find(&elem);
  if (key == g_keyOf.end()) return;
  auto it = g_boundDevices.find(key->second);
  it->second.erase(&elem);
  if (it->second.empty()) g_boundDevices.erase(it);
  g_keyOf.erase(key);
}

void CPymDevMgr::Freed(CPymDev& elem) {
  if (in_table(elem)) g_firstFree = std::min(g_firstFree, static_cast<std::size_t>(&elem - g_devs->data()));
}

void CPymDevMgr::RetireMonitor(std::unique_ptr<CPymDevMonitor> monitor) {
  monitor->SetElem(nullptr);
  g_retired.push_back(std::move(monitor));
}

void CPymDevMgr::FreeRetiredMonitors() { g_retired.clear(); }

bool CPymDevMgr::IsPymDevInList(RESTYPE type, int index) {
  return Initialize() && g_boundDevices.count({type, index}) != 0;
}

bool CPymDevMgr::GetPymDev(RESTYPE type, int index, CPymDev** elem) {
  if (!Initialize()) return false;
  *elem = FindUsed(type, index);
  if (*elem) return true;
  const char* name = res_type_name(type);
  return log_errorf("CPymDevMgr::GetPymDev(): Resource %s:%d is not opened. You must call %sUse() or any "
                    "%sXxxx() function first.", name, index, name, name), false;
}

bool CPymDevMgr::AddDev(RESTYPE type, int index, CPymDev** elem) {
  if (!Initialize() || !check_res_index(type, index)) return false;
  for (; CPymDev* e = Elem(static_cast<int>(g_firstFree)); ++g_firstFree)
    if (!e->IsUsed()) {
      e->Clear();
      e->MarkUsed();
      *elem = e;
      ++g_firstFree;
      return true;
    }
  return log_errorf("No more %s resources are available. No more CPymDev objects in m_pPymDevs.",
                    res_type_name(type)), false;
}

bool CPymDevMgr::RemovePymDev(RESTYPE type, int index) {
  CPymDev* elem = FindUsed(type, index);
  if (!elem)
    return log_errorf("CPymDevMgr::RemovePymDev(): Stored PYM handle for %s:%d is null.", res_type_name(type),
                      index), false;
  elem->MarkFree();
  return true;
}

bool CPymDevMgr::UnUsePymDev(RESTYPE type, int index, int task) {
  if (!Initialize()) return false;
  const char* name = res_type_name(type);
  CPymDev* elem = FindUsed(type, index);
  if (!elem)
    return log_errorf("CPymDevMgr::UnUsePymDev(): Resource %s:%d is not opened. You must call %sUse() or any "
                      "%sXxxx() function first.", name, index, name, name), false;
  if (elem->Owner() != task)
    return log_errorf("CPymDevMgr::UnUsePymDev(): Resource %s:%d is not owned by this task.  A task must own "
                      "a resource to UnUse it.", name, index), false;
  if (elem->IsCurrent() && !task_clear_current(task, type)) return false;
  return task_remove_dev(task, type, index) && hand_dev_to_waiter(type, index);
}

bool check_res_index(RESTYPE type, int index) {
  int count = 0;
  if (!CPymDevMgr::GetDevCount(type, &count)) return false;
  if (index >= 0 && index <= count - 1) return true;
  return log_errorf("%d is not a valid %s resource index", index, res_type_name(type)), false;
}

bool is_dev_open(RESTYPE type, int index) {
  return CPymDevMgr::Initialize() && CPymDevMgr::FindUsed(type, index) != nullptr;
}

bool is_dev_owner(int task, RESTYPE type, int index) {
  CPymDev* elem = CPymDevMgr::Initialize() ? CPymDevMgr::FindUsed(type, index) : nullptr;
  return elem && elem->Owner() == task;
}

// A used device of the type that no task has as its current device.
static bool is_candidate(const CPymDev& e, RESTYPE type) {
  return e.IsUsed() && e.HasDev() && e.GetResType() == type && !e.IsCurrent();
}

bool find_free_dev(RESTYPE type, int* index, bool* found, TECHTYPE tech) {
  *found = false;
  if (!CPymDevMgr::Initialize()) return false;
  for (int n = 0; CPymDev* e = CPymDevMgr::Elem(n); ++n) {
    if (!is_candidate(*e, type)) continue;
    if (tech != TECHTYPE_Undefined) {
      TECHTYPE t = TECHTYPE_Undefined;
      int techIndex = 0;
      if (!CDevMgr::ResToTech(type, e->GetResIndex(), &t, &techIndex)) return false;
      if (t != tech) continue;
    }
    *index = e->GetResIndex();
    *found = true;
    return true;
  }
  return true;
}

bool find_compatible_dev(RESTYPE type, CPymDev* trunk, int* index, bool* found) {
  *found = false;
  if (!CPymDevMgr::Initialize() || !trunk->HasDev()) return false;
  for (int n = 0; CPymDev* e = CPymDevMgr::Elem(n); ++n) {
    if (!is_candidate(*e, type)) continue;
    bool compatible = false;
    if (!OvIsCompatible(*trunk->Dev(), *e->Dev(), &compatible)) return false;
    if (!compatible) continue;
    *index = e->GetResIndex();
    *found = true;
    return true;
  }
  return true;
}

bool open_dev_range(RESTYPE type, int first, int last, int* index) {
  CPymDev* elem = nullptr;
  CPymDevMonitor* monitor = nullptr;
  if (!CPymDevMgr::AddDev(type, first, &elem)) return false;
  if (!elem->GetMonitor(&monitor)) return undo_open(elem, nullptr);
  CDev* dev = nullptr;
  bool noneFree = false;
  if (!CDevMgr::Open(DEVOPENPARAMS{20, type, first, last, monitor}, &dev, &noneFree))
    return undo_open(elem, nullptr);
  if (noneFree || !dev) {
    log_errorf("No %s resources are available in the range %d - %d.", res_type_name(type), first, last);
    return undo_open(elem, nullptr);
  }
  if (!attach_dev(dev, elem, monitor)) return false;
  *index = dev->GetResIndex();
  return true;
}

bool open_compatible_dev(RESTYPE type, CPymDev* trunk, bool report) {
  CPymDev* elem = nullptr;
  CPymDevMonitor* monitor = nullptr;
  if (!trunk->HasDev() || !CPymDevMgr::AddDev(type, 0, &elem)) return false;
  if (!elem->GetMonitor(&monitor)) return undo_open(elem, nullptr);
  CDev* dev = nullptr;
  bool noneFree = false;
  if (!OvOpenCompatible(DEVOPENPARAMS{20, type, 0, 0, monitor}, &dev, &noneFree, *trunk->Dev()))
    return undo_open(elem, nullptr);
  if (noneFree || !dev) {
    if (report) log_errorf("No more %s resources.", res_type_name(type));
    return undo_open(elem, nullptr);
  }
  return attach_dev(dev, elem, monitor);
}

bool attach_dev(CDev* dev, CPymDev* elem, CPymDevMonitor* monitor) {
  const int task = g_cur_task_nr;
  if (!elem->SetDev(dev)) return undo_open(elem, dev);
  if (!monitor->SetDev(*dev)) return undo_open(elem, dev);
  const RESTYPE type = dev->GetResType();
  const int index = dev->GetResIndex();
  if (!task_add_dev(task, type, index)) return undo_open(elem, dev);
  if (!task_set_current_dev(task, type, index)) {
    task_remove_dev(task, type, index);
    return undo_open(elem, dev);
  }
  return true;
}

bool close_dev_elem(int task, RESTYPE type, int index) {
  CPymDev* elem = nullptr;
  if (!CPymDevMgr::Initialize() || !check_res_index(type, index) || !CPymDevMgr::GetPymDev(type, index, &elem))
    return false;
  if (!elem->HasDev()) return true;
  // The element lets go of its device whatever the task's records say.
  bool ok = !elem->IsCurrent() || task_clear_current(task, type);
  ok = task_remove_dev(task, type, index) && ok;
  let_go_closed_dev(*elem);
  return ok;
}

void let_go_closed_dev(CPymDev& elem) {
  refuse_waiters(elem);
  elem.Clear();
}

// The element whose queue holds 'task', and the record of the task before
// it (null at the head); null when the task waits in no queue.
static CPymDev* queue_of(int task, CPymTask** before) {
  *before = nullptr;
  auto it = g_queuedIn.find(task);
  if (it == g_queuedIn.end()) return nullptr;
  CPymDev* e = it->second;
  int cur = -1;
  CPymTask* rec = nullptr;
  for (e->GetWaiter(&cur); cur >= 0 && get_pym_task(cur, &rec); cur = rec->GetNextWaiter()) {
    if (cur == task) return e;
    *before = rec;
  }
  *before = nullptr;
  return nullptr;
}

bool is_dev_waiter(int task) {
  // An entry of a task that runs or sleeps is one its wait left behind.
  const TaskContext* t = task_by_number(task);
  CPymTask* before = nullptr;
  return t && t->state == TaskState::Wait && queue_of(task, &before) != nullptr;
}

void leave_dev_queue(int task) {
  CPymTask* before = nullptr;
  CPymTask* rec = nullptr;
  CPymDev* elem = queue_of(task, &before);
  if (!elem || !get_pym_task(task, &rec)) return;
  const int next = rec->GetNextWaiter();
  if (before) before->SetNextWaiter(next);
  else if (next >= 0) elem->SetWaiter(next);
  else elem->ClearWaiter();
  rec->SetNextWaiter(-1);
}

bool queue_dev_waiter(RESTYPE type, int index) {
  CPymDev* elem = nullptr;
  CPymTask* rec = nullptr;
  TaskContext* t = g_cur_task;
  if (!t || !CPymDevMgr::GetPymDev(type, index, &elem) || !get_pym_task(t->number, &rec)) return false;
  // A task waits in one queue only, and at most once in it.
  leave_dev_queue(t->number);
  rec->SetNextWaiter(-1);
  g_queuedIn[t->number] = elem;
  if (!elem->HasWaiter()) {
    elem->SetWaiter(t->number);
  } else {
    int last = -1;
    elem->GetWaiter(&last);
    CPymTask* lastRec = nullptr;
    while (get_pym_task(last, &lastRec) && lastRec->GetNextWaiter() >= 0) last = lastRec->GetNextWaiter();
    if (!lastRec) return false;
    lastRec->SetNextWaiter(t->number);
  }
  list_unlink(t);
  t->state = TaskState::Wait;
  return true;
}

bool hand_dev_to_waiter(RESTYPE type, int index) {
  CPymDev* elem = CPymDevMgr::FindUsed(type, index);
  if (!elem) return true;
  for (int head; (head = pop_waiter(*elem)) >= 0;) {
    TaskContext* t = waiting_task(head);
    if (!t) continue;
    // A task that cannot take the device does not wait for ever: it is
    // refused, and the device goes on to the next task in the queue.
    if (!take_for_waiter(head, type, index)) {
      refuse_waiter(t);
      continue;
    }
    // A builtin that queued for the device on its way to its own command
    // runs again; a Use builtin gets "1".
    CPymTask* rec = nullptr;
    if (get_pym_task(head, &rec) && rec->IsWaiting() && rerun_after_step(*rec, *elem, true)) return true;
    ResumeTask(t, u"1");
    return true;
  }
  return true;
}
