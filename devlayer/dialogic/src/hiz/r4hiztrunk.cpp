// CR4HizTrunk: open and close on the shared call-logging handle, the trunk
// operations a monitoring trunk allows, and its parameters.
#include "r4hiztrunk.h"

#include <cstring>

#include "hizinternal.h"
#include "r4gclibraries.h"
#include "vendor/gc.h"
#include "velim/enum_names.h"
#include "velim/ovglobal.h"
#include "velim/routerinfo.h"

// Parameter errors are reported under this name, apart from the trunk's own under "R4HizTrunk".
#define DISPATCHERR() ErrStore("RegIdDispatch", __LINE__)

CR4HizTrunk::CR4HizTrunk() = default;

// Also covers an open that failed halfway: if it started the libraries and no other trunk is open,
// CloseShared stops them here.
CR4HizTrunk::~CR4HizTrunk() { CloseShared(); }

bool CR4HizTrunk::GetClassRouterInfoFactory(CRouterInfoFactory** factory) {
  // One factory serves all trunks of the class; callers get a pointer to it and must not delete
  // it.
  static TRouterInfoFactory<CScBusRouterInfo> s_factory;
  *factory = &s_factory;
  return true;
}

bool CR4HizTrunk::GetRouterInfoFactory(CRouterInfoFactory** factory) { return GetClassRouterInfoFactory(factory); }

bool CR4HizTrunk::GetDependentServerResType(RESTYPE* res) {
  *res = RESTYPE_Media;
  return true;
}

// The caller's line is passed on, so a state change is reported with the place that asked for it
// and not with this helper.
bool CR4HizTrunk::Set(DEVSTATE state, int line) { return SetState(state, true, "R4HizTrunk", line); }

bool CR4HizTrunk::SetSelf(DEVSTATE state, int line) {
  // Recorded before the state changes, so that code run by the change already finds the state this
  // trunk set itself.
  m_selfSet = state;
  return Set(state, line);
}

// Asks for the length first, with no buffer, so that a name too long gives an error naming the
// parameter. A needed length equal to size is still accepted.
bool CR4HizTrunk::ReadName(REGID id, char* buffer, int size, int code, const char* what) {
  int needed = 0;
  if (!GetDevStr(id, nullptr, 0, &needed)) return false;
  if (needed > size)
    return HZERR(), Err(code, "%s in Profile is %d bytes long, must be less than %d bytes", what, needed, size);
  return GetDevStr(id, buffer, size, &needed);
}

bool CR4HizTrunk::ReadProfile() {
  int needed = 0;
  if (!GetDevStr(REGID_Protocol, nullptr, 0, &needed)) return false;
  if (needed > kOpenNameSize)
    return HZERR(), Err(52, "Hiz name in Profile (Protocol) is %d bytes long, must be less than %d bytes", needed,
                        kOpenNameSize);
  // The chain stops at the first parameter that fails, and the members read before it keep their
  // new values. OpenShared depends on the open name, the channel and the library switch read here.
  return GetDevStr(REGID_Protocol, m_openName, kOpenNameSize, &needed) &&
         ReadName(REGID_R4HizSetup, m_setupName, kMessageNameSize, 41, "Hiz Setup event name") &&
         ReadName(REGID_R4HizConnect, m_connectName, kMessageNameSize, 55, "Hiz connect event name") &&
         ReadName(REGID_R4HizDisconnect, m_disconnectName, kMessageNameSize, 56, "Hiz disconnect event name") &&
         ReadName(REGID_R4HizReleaseComplete, m_releaseName, kMessageNameSize, 57,
                  "Hiz ReleaseComplete event name") &&
         GetDevBool(REGID_R4GcStartLibraries, &m_startLibraries) && GetDevInt(REGID_SubDevIndex, &m_channel) &&
         GetDevInt(REGID_R4HizPartnerScBusSlot, &m_partnerSlot);
}

// The lock is held from the library start to the count, so no other trunk can close the last
// handle or stop the libraries in between.
bool CR4HizTrunk::OpenShared() {
  CCritSecLock lock(R4GcLibraries::Lock());
  // The flag is shared with the GlobalCall trunks: whichever trunk needs the libraries first
  // starts them, and later ones find them running.
  if (m_startLibraries && !R4GcLibraries::started) {
    if (gc_Start(nullptr) != 0) return HZERR(), ApiErr(11);
    R4GcLibraries::started = true;
  }
  int index = 0;
  // Order matters: the handle is attached first, then the channel is turned into a device index,
  // and the trunk enters the map under that index. A failure in any step leaves m_registered
  // false, so the open count is not raised.
  if (!hiz::AttachHandle(m_openName, &m_handle) || !DeviceIndex(m_openName, m_channel, &index, false) ||
      !hiz::AddDevice(index, this))
    return false;
  // Tells CloseShared that this trunk has a map entry and a share in the open count, both of which
  // it must give back once.
  m_registered = true;
  ++hiz::OpenCount();
  return true;
}

// Leaves the map; the last trunk of the process closes the shared handles
// and stops the GlobalCall libraries.
void CR4HizTrunk::CloseShared() {
  CCritSecLock lock(R4GcLibraries::Lock());
  // Kept in a local because m_registered is cleared below, while the teardown still has to know
  // whether this trunk had been open.
  const bool wasOpen = m_registered;
  if (wasOpen) {
    if (hiz::OpenCount() == 0)
      HZERR(), Warn(53, "OpenCount = 0 before Close");
    else
      --hiz::OpenCount();
    int index = 0;
    // The index is worked out again from the same name and channel as in OpenShared, so neither
    // may change while the trunk is registered, or another entry would be removed.
    if (DeviceIndex(m_openName, m_channel, &index, false)) hiz::RemoveDevice(index);
    m_registered = false;
  }
  m_handle = -1;
  // With two of these trunks open, the first close lowers the count from 2 to 1 and returns here;
  // the second brings it to 0 and goes on. One open GlobalCall trunk is enough to keep the
  // libraries running.
  if (hiz::OpenCount() != 0 || R4GcLibraries::gcTrunksOpen != 0) return;
  // The handles are closed while the libraries still run, hence before gc_Stop.
  if (wasOpen) hiz::TearDown();
  // If no trunk started the libraries through this flag, they are left alone.
  if (R4GcLibraries::started) {
    gc_Stop();
    R4GcLibraries::started = false;
  }
}

bool CR4HizTrunk::DoOpen() {
  // The profile comes first, since opening needs its names and channel; an error there leaves the
  // shared state untouched.
  if (!ReadProfile() || !OpenShared()) return false;
  return Set(DEVSTATE_Idle, __LINE__);
}

bool CR4HizTrunk::DoClose() {
  // The sub-state goes first, so that no pending connect outlasts the close.
  SetSubState(DEVSUBSTATE_None);
  CloseShared();
  m_selfSet = DEVSTATE_Closed;
  return Set(DEVSTATE_Closed, __LINE__);
}

// Resets the device's state alone: the shared handle, the map entry and the open count stay as
// they are.
bool CR4HizTrunk::DoReset() {
  SetSubState(DEVSUBSTATE_None);
  return SetSelf(DEVSTATE_Idle, __LINE__);
}

bool CR4HizTrunk::DoAbort() { return HZERR(), Err(47, "Not supported"); }
// No routing is done for this trunk; listen and unlisten complete at once whatever device is
// named.
bool CR4HizTrunk::DoListen(TECHTYPE, int) { return OperationCompleteListen(true); }
bool CR4HizTrunk::DoUnlisten() { return OperationCompleteUnlisten(true); }
// None of the four call phases asks for a media resource.
bool CR4HizTrunk::NeedMediaForDial(bool* need) { return *need = false, true; }
bool CR4HizTrunk::NeedMediaForCPA(bool* need) { return *need = false, true; }
bool CR4HizTrunk::NeedMediaForIncomingCall(bool* need) { return *need = false, true; }
bool CR4HizTrunk::NeedMediaForRemoteDisconnect(bool* need) { return *need = false, true; }
// Operations that would act on the line are refused, each with its own error code so that the log
// tells them apart.
bool CR4HizTrunk::DoCall() { return HZERR(), Err(46, "Not supported"); }
bool CR4HizTrunk::DoTransfer(long) { return HZERR(), Err(42, "Not supported"); }
bool CR4HizTrunk::DoHold() { return HZERR(), Err(66, "Hold not supported"); }
bool CR4HizTrunk::DoRetrieve() { return HZERR(), Err(67, "Retrieve not supported"); }
bool CR4HizTrunk::DoReject() { return HZERR(), Err(63, "Not supported"); }
bool CR4HizTrunk::DoBlock() { return HZERR(), Err(44, "Not supported"); }
bool CR4HizTrunk::DoUnBlock() { return HZERR(), Err(45, "Not supported"); }

// Before the connect message the accept waits for it (OnConnect ends it).
bool CR4HizTrunk::DoAccept() {
  if (GetSubState() != DEVSUBSTATE_R4HizConnectPending) return true;
  // The connect had already arrived, so the accept ends here. Clearing the sub-state first makes a
  // second accept return above without changing the state again.
  SetSubState(DEVSUBSTATE_None);
  return SetSelf(DEVSTATE_Connected, __LINE__);
}

// Only the device goes back to Idle; no call is made to the library.
bool CR4HizTrunk::DoDisconnect() {
  SetSubState(DEVSUBSTATE_None);
  return SetSelf(DEVSTATE_Idle, __LINE__);
}

// The state is checked before the sub-state, each with the caller's own code. The verb is compared
// with "enabled" to form the second message, so callers must pass exactly "enabled" or "disabled".
bool CR4HizTrunk::CheckIdleForCalls(int stateCode, int subStateCode, const char* verb) {
  if (GetState() != DEVSTATE_Idle)
    return HZERR(), Err(stateCode, "Calls can only be %s in Idle state, current state is %s", verb,
                        DevStateToStr(GetState()));
  if (GetSubState() != DEVSUBSTATE_None)
    return HZERR(), Err(subStateCode, "Cannot %s incoming calls, trunk substate is %s (must be None)",
                        std::strcmp(verb, "enabled") == 0 ? "enable" : "disable", DevSubStateToStr(GetSubState()));
  return true;
}

// Enabling and disabling consist of this check alone; no setting is changed by either.
bool CR4HizTrunk::DoEnableIncomingCalls() { return CheckIdleForCalls(120, 129, "enabled"); }
bool CR4HizTrunk::DoDisableIncomingCalls() { return CheckIdleForCalls(121, 127, "disabled"); }
bool CR4HizTrunk::DoIsANISupported(bool* supported) { return *supported = true, true; }
bool CR4HizTrunk::DoIsDNISSupported(bool* supported) { return *supported = true, true; }

// A number counts as available when its text is not empty. The caller name is reported as absent,
// in line with DoGetCallerName, which refuses.
bool CR4HizTrunk::DoIsANIAvailable(bool* ani, bool* callerName) {
  *ani = m_calling[0] != '\0';
  *callerName = false;
  return true;
}

bool CR4HizTrunk::DoIsDNISAvailable(bool* available) { return *available = m_called[0] != '\0', true; }
bool CR4HizTrunk::DoGetANI(char* buffer, int size, int* length) { return OvCopyString(m_calling, buffer, size, length); }
bool CR4HizTrunk::DoGetDNIS(char* buffer, int size, int* length) { return OvCopyString(m_called, buffer, size, length); }
bool CR4HizTrunk::DoGetCallerName(char*, int, int*) { return HZERR(), Err(65, "Function not supported"); }

// An unknown id is refused before the index count is looked at, and value is written only when
// both are right.
bool CR4HizTrunk::DoGetInt(REGID id, const int*, int count, int* value) {
  int answer = 0;
  switch (id) {
    case REGID_R4HizEventMask: answer = m_eventMask; break;
    case REGID_R4HizPartnerScBusSlot: answer = m_partnerSlot; break;
    case REGID_R4HizMissedCallCount: answer = m_missedCalls; break;
    case REGID_R4HizMessageSide: answer = m_messageSide; break;
    default: return DISPATCHERR(), Err(245, "'Device RegId not supported' %s", RegIdToStr(id));
  }
  if (count != 0) return DISPATCHERR(), Err(244, "'Device RegId not supported' Bad nr. input params (%d)", count);
  *value = answer;
  return OperationComplete(true);
}

// The codes differ from those of DoGetInt, so an error shows which getter was asked. After the
// checks just two ids remain, hence the single choice between name and text.
bool CR4HizTrunk::DoGetStr(REGID id, const int*, int count, char* buffer, int size, int* needed) {
  if (id != REGID_R4HizGetMsgName && id != REGID_R4HizGetMsgText)
    return DISPATCHERR(), Err(249, "'Device RegId not supported' %s", RegIdToStr(id));
  if (count != 0) return DISPATCHERR(), Err(239, "'Device RegId not supported' Bad nr. input params (%d)", count);
  return OvCopyString(id == REGID_R4HizGetMsgName ? m_messageName : m_messageText, buffer, size, needed) &&
         OperationComplete(true);
}
