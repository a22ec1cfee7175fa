// CPymTask: the device slots and most-recently-used list of one task.
#include "telephony/pymtask.h"

#include "engine/builtins.h"
#include "telephony/pymdev.h"
#include "telephony/pymdevmgr.h"

// Both lists become empty and -1 stands for no device, no task and no next waiter. Automatic
// routing starts switched on.
void CPymTask::Clear() {
  for (int n = 0; n < kPymTaskSlots; ++n) {
    m_slotResType[n] = m_mruResType[n] = RESTYPE_Undefined;
    m_slotResIndex[n] = m_mruResIndex[n] = 0;
  }
  m_nSuspendResIndex = -1;
  m_nSuspendResType = RESTYPE_Undefined;
  m_bStateWait = m_bWaiting = false;
  m_nTask = m_nNextWaiter = -1;
  m_bAutoRoute = true;
}

// One pass both looks for a duplicate and remembers the first free slot. It cannot stop at a free
// slot, because removals leave holes and the duplicate may lie behind one. With Media:2, a hole
// and Trunk:0, adding Trunk:1 fills the hole.
bool CPymTask::AddPymDev(RESTYPE type, int index) {
  int empty = -1;
  for (int n = 0; n < kPymTaskSlots; ++n) {
    if (m_slotResType[n] == type && m_slotResIndex[n] == index)
      return log_errorf("CPymTask::AddPymDev(%s:%d) the resource is already owned by this task %d.",
                        res_type_name(type), index, m_nTask), false;
    if (empty < 0 && m_slotResType[n] == RESTYPE_Undefined) empty = n;
  }
  if (empty < 0)
    return log_errorf("CPymTask::AddPymDev(%s:%d) task=%d The list is full.", res_type_name(type),
                      index, m_nTask), false;
  m_slotResType[empty] = type;
  m_slotResIndex[empty] = index;
  return true;
}

bool CPymTask::RemovePymDev(RESTYPE type, int index) {
  for (int n = 0; n < kPymTaskSlots; ++n)
    if (m_slotResType[n] == type && m_slotResIndex[n] == index) {
      // The slot becomes a hole and the others do not move. The most-recently-used list is left
      // alone, so GetMru can still name the device after its release.
      m_slotResType[n] = RESTYPE_Undefined;
      m_slotResIndex[n] = 0;
      return true;
    }
  return log_errorf("CPymTask::RemovePymDev() %s:%d is not assigned to task %d.", res_type_name(type),
                    index, m_nTask), false;
}

// The first slot of the type whose element is current.
static CPymDev* current_of(const RESTYPE* types, const int* indexes, RESTYPE type) {
  // A task may own several devices of one type. Which one is current is a mark on the element, not
  // in the slot, so each matching slot is looked up.
  for (int n = 0; n < kPymTaskSlots; ++n) {
    if (types[n] != type) continue;
    CPymDev* elem = CPymDevMgr::FindUsed(type, indexes[n]);
    if (elem && elem->IsCurrent()) return elem;
  }
  return nullptr;
}

// The silent test; GetCurrentDev logs an error when there is none, so callers for whom that is
// normal ask here first.
bool CPymTask::HasCurrentDev(RESTYPE type) {
  return current_of(m_slotResType, m_slotResIndex, type) != nullptr;
}

bool CPymTask::GetCurrentDev(RESTYPE type, CPymDev** elem) {
  *elem = current_of(m_slotResType, m_slotResIndex, type);
  if (*elem) return true;
  return log_errorf("CPymTask::GetCurrentDev(%s) Task=%d no current resource assigned.",
                    res_type_name(type), m_nTask), false;
}

bool CPymTask::ClearCurrentDev(RESTYPE type) {
  if (!HasCurrentDev(type))
    return log_errorf("CPymTask::ClearCurrentDev(%s) Task=%d no current resource assigned.",
                      res_type_name(type), m_nTask), false;
  CPymDev* elem = nullptr;
  if (!GetCurrentDev(type, &elem)) return false;
  elem->ClearCurrent();
  return true;
}

bool CPymTask::SetCurrentDev(RESTYPE type, int index) {
  // The old current device is unmarked first, keeping at most one per type. This happens before
  // the ownership check, so a refused index leaves the type with no current device.
  if (HasCurrentDev(type) && !ClearCurrentDev(type)) return false;
  bool owned = false;
  for (int n = 0; n < kPymTaskSlots; ++n)
    owned = owned || (m_slotResType[n] == type && m_slotResIndex[n] == index);
  if (!owned)
    return log_errorf("CPymTask::SetCurrentDev(%s:%d) Task=%d no current resource assigned.",
                      res_type_name(type), index, m_nTask), false;
  CPymDev* elem = nullptr;
  // The element is marked only after the list has taken the index. Switching from Media:1 to
  // Media:3 unmarks 1, sets the Media entry to 3 and then marks 3.
  if (!CPymDevMgr::GetPymDev(type, index, &elem) || !SetMru(type, index)) return false;
  elem->SetCurrent();
  return true;
}

bool CPymTask::SetMru(RESTYPE type, int index) {
  int empty = -1;
  for (int n = 0; n < kPymTaskSlots; ++n) {
    // There is one entry per type, so a newer index overwrites the older one and a full list
    // matters only for a type not seen before.
    if (m_mruResType[n] == type) {
      m_mruResIndex[n] = index;
      return true;
    }
    if (empty < 0 && m_mruResType[n] == RESTYPE_Undefined) empty = n;
  }
  if (empty < 0)
    return log_errorf("CPymTask::SetMru(%s:%d) task=%d The list is full.", res_type_name(type), index,
                      m_nTask), false;
  m_mruResType[empty] = type;
  m_mruResIndex[empty] = index;
  return true;
}

// An owned device wins over a remembered one, even if it is not current. With Media:2 in a slot
// and 5 remembered the answer is 2; once the slot is emptied it is 5.
bool CPymTask::GetMru(RESTYPE type, int* index) {
  for (int n = 0; n < kPymTaskSlots; ++n)
    if (m_slotResType[n] == type) {
      *index = m_slotResIndex[n];
      return true;
    }
  for (int n = 0; n < kPymTaskSlots; ++n)
    if (m_mruResType[n] == type) {
      *index = m_mruResIndex[n];
      return true;
    }
  return log_errorf("CPymTask::GetMru(%s) task=%d Not found.", res_type_name(type), m_nTask), false;
}

// Looks at the remembered entries only, not at the slots. When it is true, GetMru for that type
// cannot fail.
bool CPymTask::InMru(RESTYPE type) const {
  for (int n = 0; n < kPymTaskSlots; ++n)
    if (m_mruResType[n] == type) return true;
  return false;
}

bool CPymTask::CountDevs(RESTYPE type, int* count) const {
  *count = 0;
  for (int n = 0; n < kPymTaskSlots; ++n)
    if (m_slotResType[n] == type) ++*count;
  return true;
}

bool CPymTask::UnUseAllDevs() {
  // Slots are addressed by number and a removal moves none of them, so a release may empty its
  // slot during the loop. The first failure stops it and later devices stay assigned.
  for (int n = 0; n < kPymTaskSlots; ++n)
    if (m_slotResType[n] != RESTYPE_Undefined &&
        !CPymDevMgr::UnUsePymDev(m_slotResType[n], m_slotResIndex[n], m_nTask))
      return false;
  return true;
}
