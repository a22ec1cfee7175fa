// Assigning the object's resource: opening the device through the device
// manager with the object's monitor, waiting until it left Opening, closing
// it again, and the members and the Channel property over these steps.
#include "comobject/single_resource.h"

#include "velim/dev.h"
#include "velim/devmgr.h"
#include "velim/enum_names.h"

#include <cstdio>

namespace {

using Kind = CObjectFramework::MemberKind;

// Passed as the first field of DEVOPENPARAMS by both ways of opening.
constexpr int kOpenParamsSize = 20;
// A close reports Closing, then Closed; more would be a device gone astray.
constexpr int kCloseStateChanges = 4;

// Keeps waits_.assigning raised for one scope, so that each early return lowers it again. It
// always lowers to false instead of the earlier value, so it must not be nested. Make it only
// after CheckCanAssign, which refuses while an assignment is running.
class AssigningFlag {
 public:
  explicit AssigningFlag(CDeviceWaits& waits) : waits_(waits) { waits_.assigning = true; }
  ~AssigningFlag() { waits_.assigning = false; }

 private:
  CDeviceWaits& waits_;
};

}  // namespace

// Builds the log name from process slot, thread slot, class letter and index: slots 2 and 5,
// letter R and index 7 give "P002T005 R[007]".
void CSingleResourceObject::NameLog(long index) {
  char name[40];
  std::snprintf(name, sizeof name, "P%03dT%03d %c[%03ld]", GetProcessLogSlot(), GetThreadLogSlot(),
                Identity().letter, index);
  Log().SetName(name);
}

void CSingleResourceObject::OpenResource(long index) {
  if (!CheckCanAssign()) return;
  AssigningFlag assigning(waits_);
  // Assigning the index already held changes nothing and leaves the device open.
  if (assigned_ && resIndex_ == index) return;
  // The old device goes first, so a failed open below leaves the object without a resource rather
  // than with its former one.
  CloseResource();
  // Index -1 means no resource, so Assign(-1) ends here as an unassign.
  if (index == -1) return;
  monitor_.SetOwner(this);
  DEVOPENPARAMS params{kOpenParamsSize, class_.resType, static_cast<int>(index), static_cast<int>(index), &monitor_};
  CDev* dev = nullptr;
  bool noneFree = false;
  if (!CDevMgr::Open(params, &dev, &noneFree)) return;
  // The open call can succeed and still deliver no device; that case is reported as an index held
  // elsewhere.
  if (noneFree || !dev) {
    Errors().Set(Cse::AlreadyAssigned, class_.texts.assignedElsewhere, static_cast<int>(index));
    return;
  }
  // Taken before NameLog, so that FinishOpen can put it back if the device does not reach Idle.
  std::string saved = Log().GetName();
  NameLog(index);
  m_pDev = dev;
  FinishOpen(index, saved);
}

void CSingleResourceObject::OpenCompatibleResource(RESTYPE res, long index) {
  if (!CheckCanAssign()) return;
  AssigningFlag assigning(waits_);
  CloseResource();
  CDev* other = nullptr;
  // The layer's report of a resource nobody opened here reaches this
  // object only when the thread's monitor is of this module.
  if (!CDevMgr::GetDevPtr(res, static_cast<int>(index), &other) || !other) {
    // An error the lookup has already raised on this object is kept; the general text is set only
    // when there is none.
    if (!Errors().Pending())
      Errors().Set(Cse::Orvel,
                   "CDevMgr::GetDevInfoPtr() %s[%ld] has not been opened. You must open this Resource before "
                   "attempting use it.",
                   ResTypeToStr(res), index);
    return;
  }
  int count = 0;
  // A failed count is treated as 0.
  if (!CDevMgr::GetResDevCount(class_.resType, &count)) count = 0;
  monitor_.SetOwner(this);
  DEVOPENPARAMS params{kOpenParamsSize, class_.resType, 0, count, &monitor_};
  CDev* dev = nullptr;
  bool noneFree = false;
  if (!OvOpenCompatible(params, &dev, &noneFree, *other)) return;
  if (noneFree || !dev) {
    Errors().Set(Cse::AlreadyAssigned, "No free compatible resources");
    return;
  }
  std::string saved = Log().GetName();
  // The device layer chose the device, so its index is known only now and is read from the device
  // itself.
  NameLog(dev->GetResIndex());
  m_pDev = dev;
  FinishOpen(dev->GetResIndex(), saved);
}

// The wait for the opened device's first state change; a device that did
// not reach Idle is closed again.
void CSingleResourceObject::FinishOpen(long index, const std::string& savedName) {
  bool timedOut = false;
  waits_.WaitStateChange(signals_, 0, &timedOut);
  // The closed flag is tested first because the layer deletes a device once it reports Closed, and
  // m_pDev would then dangle. The state is kept in a local since CloseResource clears m_pDev
  // before the error text needs it.
  DEVSTATE state = signals_.closed || !m_pDev ? DEVSTATE_Closed : m_pDev->GetState();
  // Set even for a device that failed to reach Idle: CloseResource returns at once when assigned_
  // is false and would leave that device open.
  assigned_ = true;
  resIndex_ = index;
  if (state == DEVSTATE_Idle) return;
  CloseResource();
  if (state == DEVSTATE_Closed)
    Errors().Set(Cse::InvalidState, "Expected state change from Opening -> Idle.  State is now Closed");
  else
    Errors().Set(Cse::InvalidState, "Expected state change from Opening -> Idle.  State is now %s",
                 DevStateToStr(state));
  // CloseResource may have given the log its instance name; this restores the name it had before
  // the open.
  Log().SetName(savedName.c_str());
}

void CSingleResourceObject::ResetBeforeClose() {
  bool already = false, timedOut = false;
  // The wait follows only a reset the device accepted.
  if (m_pDev->Reset(&already)) waits_.WaitStateChange(signals_, 0, &timedOut);
}

// Waits until the device reported Closed: the device layer deletes it then.
void CSingleResourceObject::CloseResource() {
  if (!assigned_) return;
  if (m_pDev && !signals_.closed) {
    if (m_pDev->GetState() != DEVSTATE_Idle) ResetBeforeClose();
    // Tested again because the device may have closed during the reset above. Normally the loop
    // ends after two waits, Closing and Closed.
    if (!signals_.closed && CDevMgr::Close(*m_pDev)) {
      bool timedOut = false;
      for (int i = 0; i < kCloseStateChanges && !signals_.closed; ++i) waits_.WaitStateChange(signals_, 0, &timedOut);
    }
  }
  m_pDev = nullptr;
  resIndex_ = -1;
  assigned_ = false;
  // CloseResource runs inside an AssigningFlag scope of its callers, so the flag is carried across
  // ResetFlags and the assignment still counts as running.
  bool assigning = waits_.assigning;
  ResetFlags();
  waits_.assigning = assigning;
  Log().SetName(InstanceLogName().c_str());
}

HRESULT CSingleResourceObject::AssignMember(LONG iResIndex) {
  return Member("Assign", Kind::Method, [&] {
    Trace().Method("Assign", {{"iResIndex", static_cast<long>(iResIndex)}});
    OpenResource(iResIndex);
    Trace().Result("Assign");
  });
}

HRESULT CSingleResourceObject::AssignCompatibleChannelMember(LONG ResType, LONG iResIndex) {
  return Member("AssignCompatibleChannel", Kind::Method, [&] {
    Trace().Method("AssignCompatibleChannel",
                   {{"ResType", static_cast<long>(ResType)}, {"iResIndex", static_cast<long>(iResIndex)}});
    OpenCompatibleResource(static_cast<RESTYPE>(ResType), iResIndex);
    Trace().Result("AssignCompatibleChannel");
  });
}

HRESULT CSingleResourceObject::UnassignMember() {
  return Member("Unassign", Kind::Method, [&] {
    Trace().Method("Unassign");
    // The return leaves only the lambda; Member still supplies the HRESULT. Without a resource,
    // CloseResource does nothing and the call succeeds.
    if (!CheckCanAssign()) return;
    AssigningFlag assigning(waits_);
    CloseResource();
    Trace().Result("Unassign");
  });
}

HRESULT CSingleResourceObject::GetChannelMember(LONG* value) {
  return Member("Channel", Kind::PropGet, [&] {
    *value = static_cast<LONG>(resIndex_);
    Trace().Get("Channel", resIndex_);
  });
}

HRESULT CSingleResourceObject::PutChannelMember(LONG value) {
  return Member("Channel", Kind::PropPut, [&] {
    Trace().SetEntry("Channel");
    // Outside run mode no device is opened: the index is only stored and shown in the log name.
    if (RunMode()) {
      OpenResource(value);
      if (Errors().Pending()) return;
    }
    resIndex_ = value;
    Trace().Set("Channel", static_cast<long>(value));
    // With -1 there is no index to show, so the log goes back to the instance name.
    if (value == -1) Log().SetName(InstanceLogName().c_str());
    else NameLog(value);
  });
}
