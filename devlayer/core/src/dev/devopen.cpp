// The open path and the automatic-open steps that run before the client
// learns that the device is open.
#include <new>

#include "dev_internal.h"
#include "platform/process.h"
#include "velim/devlink.h"
#include "velim/devmonitor.h"

namespace {
constexpr int kMulticastTextSize = 256;
// Room for 1023 characters plus the terminator; FitsOrReport refuses a longer value, which fails
// the step.
constexpr int kAutoOpenStrSize = 1024;
}  // namespace

bool CDev::Open(int techIndex, CDevMonitor* monitor) {
  m_iTechIndex = techIndex;
  const DevLink& link = GetDevLink();
  if (!link.TechToRes) return DevLinkMissing("CDevMgr::TechToRes");
  RESTYPE res = RESTYPE_Undefined;
  if (!link.TechToRes(GetTechType(), techIndex, &res, &m_iResIndex)) return false;
  if (res != GetResType())
    return DEVSTORE(), Err(2, "Internal error: ResType=%s != GetRes()=%s (TechIndex=%d)",
                           ResName(res), ResName(GetResType()), techIndex);
  // The calling thread becomes the owner; SetOwnerState and OnOperationComplete refuse calls from
  // other threads.
  m_dwOwnerThread = GetCurrentThreadId();
  if (!CheckCommandEntry(COMMAND_Open, nullptr, true) || !OnCommandStart(COMMAND_Open))
    return false;
  m_bInCommand = true;
  m_bStateChangePosted = false;
  m_eCommand = COMMAND_Open;
  bool ok = CreateHiddenWindow();
  if (ok) {
    // Set before OpenDev so that state changes and reports made during it already find the
    // client's monitor.
    m_pMonitor = monitor;
    ok = OpenDev();
    if (!ok) {
      DEVSTORE();
      Warn(94, "Make sure hardware and drivers are installed and running, profcli has been run "
               "correctly, and/or the Simulated Phone is started.");
    }
  }
  if (ok) ok = SubscribeMulticastGroups();
  if (ok) return OnCommandExit(true);
  DestroyHiddenWindow();
  // A change the technology posted during the open went with the window.
  m_bStateChangePosted = false;
  m_iTechIndex = -1;
  m_iResIndex = -1;
  OnCommandExit(false);
  return false;
}

// Joins the groups of the profile list and stops at the first failure, which Open turns into a
// failed open. A count of 0 succeeds without needing the multicast link.
bool CDev::SubscribeMulticastGroups() {
  int count = 0;
  if (!GetDevInt(REGID_MulticastGroupCount, &count)) return false;
  for (int n = 0; n < count; ++n) {
    char name[kMulticastTextSize], interest[kMulticastTextSize];
    int needed = 0;
    if (!GetDevSubStr(REGID_MulticastGroups, n, REGID_MulticastGroupName, name, sizeof name,
                      &needed) ||
        !GetDevSubStr(REGID_MulticastGroups, n, REGID_MulticastGroupInterest, interest,
                      sizeof interest, &needed))
      return false;
    const DevLink& link = GetDevLink();
    if (!link.SubscribeMulticast) return DevLinkMissing("the multicast manager");
    if (!link.SubscribeMulticast(*this, name, interest)) return false;
  }
  return true;
}

// Holds back the change that ends Opening until the auto-open steps have run. The state, file and
// line are saved for FinishAutoOpen, which applies the change.
bool CDev::StartAutoOpen(DEVSTATE state, bool success, const char* file, int line) {
  // The steps run on the owner thread only; SetOwnerState refuses the others.
  if (state == DEVSTATE_Closed || !success || !IsOwnerThread())
    return SetOwnerState(state, success, file, line);
  if (m_bAutoOpen) return true;  // the steps already run for an earlier request
  int count = 0;
  if (!GetDevInt(REGID_AutoOpenParamCount, &count))
    return SetOwnerState(DEVSTATE_Closed, false, file, line);
  m_iAutoOpenCount = count;
  // OnOperationEntry refuses operations on a device that is not open, so this must come before the
  // first step.
  m_bOpen = true;
  if (count <= 0) return SetOwnerState(state, success, file, line);
  if (!m_pAutoOpenMonitor) {
    m_pAutoOpenMonitor = new (std::nothrow) CDevMonitor();
    if (!m_pAutoOpenMonitor)
      return DEVSTORE(), Err(3, "Not enough memory to allocate CDevMonitor");
    m_pAutoOpenMonitor->SetDev(*this);
  }
  m_iAutoOpenStep = 0;
  m_bAutoOpen = true;
  m_pSavedMonitor = m_pMonitor;
  m_eOpenState = state;
  // Only the pointer is kept, so the text must stay valid until FinishAutoOpen has used it.
  m_pszOpenFile = file;
  m_iOpenLine = line;
  // From here the completions of the steps go to the internal monitor and not to the client's.
  m_pMonitor = m_pAutoOpenMonitor;
  if (!PostToHiddenWindow(kMsgAutoOpenStep, 0, 1)) return FinishAutoOpen(false);
  return true;
}

// Each call runs one step, whose completion posts the next call. With a count of 2, the first two
// calls run steps 0 and 1, and the third finds 2 >= 2 and finishes with success.
bool CDev::AutoOpenStep(bool result) {
  if (!m_bAutoOpen) return true;
  if (!result || m_iAutoOpenStep >= m_iAutoOpenCount) return FinishAutoOpen(result);
  int n = m_iAutoOpenStep++;
  // Cleared before the step because OperationComplete can set it while RunAutoOpenStep is still
  // running. Once it is set, the posted message carries the outcome, and finishing here as well
  // would end the sequence too early.
  m_bAutoOpenStepPosted = false;
  if (RunAutoOpenStep(n) || m_bAutoOpenStepPosted) return true;
  // Failed before its operation could complete: nothing will post the next step.
  return FinishAutoOpen(false);
}

bool CDev::RunAutoOpenStep(int n) {
  int type = 0, id = 0;
  if (!GetDevSubInt(REGID_AutoOpenParams, n, REGID_AutoOpenParamDataType, &type) ||
      !GetDevSubInt(REGID_AutoOpenParams, n, REGID_AutoOpenParamRegId, &id))
    return false;
  REGID regid = static_cast<REGID>(id);
  // Filled by the setters but not examined: OperationComplete posts the next step whether the set
  // finishes at once or later.
  bool pending = false;
  switch (type) {
    case REGTYPE_Int: {
      int value = 0;
      return GetDevSubInt(REGID_AutoOpenParams, n, REGID_AutoOpenParamIntValue, &value) &&
             SetInt(regid, value, &pending);
    }
    case REGTYPE_Bool: {
      bool value = false;
      return GetDevSubBool(REGID_AutoOpenParams, n, REGID_AutoOpenParamBoolValue, &value) &&
             SetBool(regid, value, &pending);
    }
    case REGTYPE_Str: {
      char value[kAutoOpenStrSize];
      int needed = 0;
      return GetDevSubStr(REGID_AutoOpenParams, n, REGID_AutoOpenParamStrValue, value,
                          sizeof value, &needed) &&
             SetStr(regid, value, &pending);
    }
    default:
      return DEVSTORE(), Err(5, "Internal error: invalid auto-open data type %d", type);
  }
}

bool CDev::FinishAutoOpen(bool result) {
  // The client's monitor goes back first, so that it receives the final state change.
  m_pMonitor = m_pSavedMonitor;
  m_pSavedMonitor = nullptr;
  m_bAutoOpen = false;
  if (!result) return SetOwnerState(DEVSTATE_Closed, false, m_pszOpenFile, m_iOpenLine);
  m_bOpen = true;
  return SetOwnerState(m_eOpenState, true, m_pszOpenFile, m_iOpenLine);
}
