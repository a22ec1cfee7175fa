// CTrunkDev: capability and caller queries, incoming calls on and off, keys
// passed on to the listening media.
#include "velim/devlink.h"
#include "velim/devmgr.h"
#include "velim/errors.h"
#include "velim/trunkdev.h"

// Answers what a trunk can do and what it knows of a call, switches incoming calls on and off, and
// hands keys to the media device that the trunk listens to. In the capability queries the return
// value says whether the question could be answered, and the out parameter holds the answer.
// Caller data comes straight from the Do methods, while capabilities also depend on the device's
// profile entry. Switching incoming calls works only on the owner thread and may hold the media
// device frozen while calls are enabled.
#define TRUNKSTORE() ErrStore("trunkdev", __LINE__)

// out = whether the device's profile entry holds id, and then its value.
bool CTrunkDev::ProfileFlag(REGID id, bool* out) {
  *out = false;
  bool exists = false;
  if (!CDevMgr::IdExistsTech(GetTechType(), GetTechIndex(), id, &exists)) return false;
  *out = exists;
  // An entry without the id is a valid answer: the call returns true and out stays false.
  if (!exists) return true;
  return CDevMgr::GetDevBoolTech(GetTechType(), GetTechIndex(), id, out);
}

bool CTrunkDev::IsANISupported(bool* supported) {
  *supported = false;
  bool ok = DoIsANISupported(supported);
  // The profile is asked only after the device says yes, so it can withdraw the capability but not
  // add it.
  if (!ok || !*supported) return ok;
  return ProfileFlag(REGID_ANISupported, supported);
}

bool CTrunkDev::IsDNISSupported(bool* supported) {
  *supported = false;
  // Unlike IsANISupported, a failed device query is not passed on here; it becomes a successful
  // answer of not supported.
  if (!DoIsDNISSupported(supported) || !*supported) {
    *supported = false;
    return true;
  }
  return ProfileFlag(REGID_DNISSupported, supported);
}

bool CTrunkDev::TransferBlindSupported(bool* supported) {
  return ProfileFlag(REGID_TransferBlindSupported, supported);
}

bool CTrunkDev::TransferSupervisedSupported(bool* supported) {
  return ProfileFlag(REGID_TransferSupervisedSupported, supported);
}

bool CTrunkDev::TransferConsultativeSupported(bool* supported) {
  return ProfileFlag(REGID_TransferConsultativeSupported, supported);
}

bool CTrunkDev::IsANIAvailable(bool* ani, bool* callerName) {
  *ani = *callerName = false;
  return DoIsANIAvailable(ani, callerName);
}

bool CTrunkDev::IsDNISAvailable(bool* available) {
  *available = false;
  return DoIsDNISAvailable(available);
}

bool CTrunkDev::GetANI(char* buffer, int size, int* length) {
  return DoGetANI(buffer, size, length);
}

bool CTrunkDev::GetDNIS(char* buffer, int size, int* length) {
  return DoGetDNIS(buffer, size, length);
}

bool CTrunkDev::GetCallerName(char* buffer, int size, int* length) {
  return DoGetCallerName(buffer, size, length);
}

bool CTrunkDev::EnableIncomingCalls() {
  if (!IsOwnerThread())
    return TRUNKSTORE(), Err(15, "EnableIncomingCalls() called from other thread");
  if (m_bIncomingCallsEnabled) return true;
  bool need = false, has = false;
  // Both questions are asked before anything changes, so a failure here leaves the trunk and its
  // media as they were.
  if (!NeedMediaForIncomingCall(&need) || !HasDependentServer(&has)) return false;
  if (need) {
    if (!has)
      return TRUNKSTORE(), Err(11, "Need to be listened to a media to enable incoming calls");
    // The media is frozen before the device starts to accept calls, and the freeze is taken back
    // below if the device refuses.
    if (!FreezeMedia()) return false;
  }
  if (DoEnableIncomingCalls()) {
    m_bIncomingCallsEnabled = true;
    return true;
  }
  if (need) UnfreezeMedia();
  return false;
}

bool CTrunkDev::DisableIncomingCalls() {
  if (!IsOwnerThread())
    return TRUNKSTORE(), Err(16, "DisableIncomingCalls() called from other thread");
  if (!m_bIncomingCallsEnabled) return true;
  // The enabled flag is cleared only after the last step. If one fails, the flag stays true and a
  // later call goes through the steps again instead of returning early.
  if (!DoDisableIncomingCalls()) return false;
  bool need = false;
  if (!NeedMediaForIncomingCall(&need)) return false;
  // The incoming-call freeze may have gone already (the call was accepted).
  if (need && m_pFrozenMediaDev && !UnfreezeMedia()) return false;
  m_bIncomingCallsEnabled = false;
  return true;
}

bool CTrunkDev::PostDigitToListener(TECHTYPE mediaTech, unsigned char digit) {
  TECHTYPE tech = TECHTYPE_Undefined;
  int index = 0;
  bool listening = false;
  // Having no listener, or one of another technology, is no error: the key is dropped and the call
  // succeeds.
  if (!IsListening(&listening) || !listening || !GetListenedTo(&tech, &index) || tech != mediaTech) return true;
  // The media device is reached through function pointers that may be unset, so both are tested
  // before the first is called.
  const DevLink& link = GetDevLink();
  RESTYPE res;
  int resIndex = 0;
  CDev* media = nullptr;
  if (!link.TechToRes || !link.GetDevPtr || !link.TechToRes(tech, index, &res, &resIndex) ||
      !link.GetDevPtr(res, resIndex, &media))
    return true;  // the media is not open: nobody to hear the key
  // The digit is unsigned, so a value such as 0x80 reaches the message as 128 and is not
  // sign-extended.
  return media->PostTechMsg(0, static_cast<WPARAM>(digit), 0);
}
