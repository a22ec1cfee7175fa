// CR4DxMedia: construction, open and close, reset and abort, availability,
// listening and the technology timers.
#include "r4dxmedia.h"

#include <cstring>

#include "dxinternal.h"
#include "sharedboard.h"
#include "velim/busutil.h"
#include "velim/routerinfo.h"

CR4DxMedia::CR4DxMedia() : m_id(DxRegisterDevice(this)) { Initialise(); }

// The id goes first, so the user-I/O routines can no longer look this device up while its channel
// is being closed.
CR4DxMedia::~CR4DxMedia() {
  DxUnregisterDevice(m_id);
  CloseChannel();
}

// Everything back to its first value but 'disabled' and 'opened'.
void CR4DxMedia::Initialise() {
  m_supportsG726 = m_supportsG721 = false;
  m_supportsTrueSpeech = true;
  m_completionPending = false;
  m_dialWithAnalysis = true;
  m_digitNotify = m_useDigitCountEvents = m_record2BeepDisabled = false;
  m_iott = {};
  m_tpt = {};
  m_xpb = {};
  m_toneTemplate = {};
  m_digits = {};
  m_toneRepeatsLeft = m_toneOffTimeMs = 0;
  m_cpa.fill(-1);
  m_recordBeep = true;
  m_cap = {};
  m_cap.ca_intflg = DX_PAMDOPTEN;
  m_toneDefined = {};
  m_disconnectTonesDefined = m_useDxCallpCPA = m_record2 = false;
  m_record2Slot = -1;
  m_ignoreIdleToIdle = false;
  m_listenSlot = -1;
  m_digitCount = 0;
  m_useAGC = true;
  m_audioEventsEnabled = m_audioDetected = m_waitingAudio = false;
  m_silenceDetected = m_waitingSilence = false;
  m_preStopAbortDelay = 300;
  std::memset(m_name, 0, sizeof m_name);
}

bool CR4DxMedia::GetClassRouterInfoFactory(CRouterInfoFactory** factory) {
  static TRouterInfoFactory<CScBusRouterInfo> s_factory;
  *factory = &s_factory;
  return true;
}

bool CR4DxMedia::GetRouterInfoFactory(CRouterInfoFactory** factory) {
  return GetClassRouterInfoFactory(factory);
}

bool CR4DxMedia::GetSrlHandleForDevConnect(long* handle) {
  *handle = m_handle;
  return true;
}

bool CR4DxMedia::Idle(int line) { return SetState(DEVSTATE_Idle, true, "R4DxMedia", line); }

// 'user' is the object pointer that AttachChannel registered; it is cast back here to pass the
// event on to the device.
void CR4DxMedia::OnSrlEvent(void* user, const CSrlEvent& event) {
  CDev::StaticOnTechEvent(static_cast<CR4DxMedia*>(user), event);
}

// The first call, without a buffer, only asks for the length, so a name too long for m_name is
// reported rather than cut. 'gs' picks the error source: parameters or commands.
bool CR4DxMedia::ReadChannelName(int code, bool gs) {
  int needed = 0;
  if (!GetDevStr(REGID_DialogicDevName, nullptr, 0, &needed)) return false;
  if (needed > kDxNameSize)
    return (gs ? DXGSERR() : DXERR()), Err(code, "DevName in Profile is %d bytes long, must be less than %d bytes", needed,
                        kDxNameSize);
  return GetDevStr(REGID_DialogicDevName, m_name, kDxNameSize, &needed);
}

bool CR4DxMedia::AttachChannel() {
  return m_srl.Attach(&CR4DxMedia::OnSrlEvent, this, m_handle, kDxEventTypes,
                      static_cast<int>(std::size(kDxEventTypes)));
}

// The shared handle of the channel name, attached to the event pump.
bool CR4DxMedia::OpenChannel() {
  CSharedDevice* shared = nullptr;
  int handle = -1;
  if (!CSharedDeviceMgr::GetDevice(SHAREDDEV_Voice, m_name, &shared) || !shared->GetHandle(&handle))
    return false;
  m_handle = handle;
  if (AttachChannel()) return true;
  // Without the attachment no completion event could arrive, so the shared handle is given back.
  // m_opened is still false here, and CloseChannel would do nothing.
  shared->Close();
  m_handle = -1;
  return false;
}

// Does nothing unless m_opened is set, so it can be called repeatedly. Detaching comes before the
// stop, so that events the stop raises don't reach this object. The shared device is found again
// by m_name, which must be unchanged since the open.
void CR4DxMedia::CloseChannel() {
  if (!m_opened) return;
  m_srl.Detach();
  dx_stopch(m_handle, EV_SYNC);
  CSharedDevice* shared = nullptr;
  if (CSharedDeviceMgr::GetDevice(SHAREDDEV_Voice, m_name, &shared)) shared->Close();
  m_handle = -1;
  m_opened = false;
}

bool CR4DxMedia::RemoveTones(int code, bool gs) {
  if (dx_deltones(m_handle) != 0) return (gs ? DXGSERR() : DXERR()), ApiErr(code);
  // Cleared only after the board has dropped its tones, so the table keeps matching the board when
  // the call fails.
  m_toneDefined = {};
  return true;
}

// Sorts the channel state into flags: a hook operation sets only lsiBusy, dialling sets voxBusy
// and awaited, any other activity just voxBusy. An unreadable state gives ok = false after error
// 1.
CR4DxMedia::BusyState CR4DxMedia::CheckBusy() {
  BusyState b;
  switch (ATDX_STATE(m_handle)) {
    case -1:
      DXERR(), ApiErr(1);
      b.ok = false;
      break;
    case CS_IDLE:
      break;
    case CS_DIAL:
      b.voxBusy = b.awaited = true;
      break;
    case CS_HOOK:
      b.lsiBusy = true;
      break;
    default:
      b.voxBusy = true;
  }
  return b;
}

bool CR4DxMedia::DoOpen() {
  if (m_disabled) return DXERR(), Err(87, "%s", kDxDisabled);
  if (!ReadChannelName(2, false) || !OpenChannel()) return false;
  // CloseChannel returns at once while m_opened is false, so the flag is raised just long enough
  // for it to detach, stop and release the channel.
  auto fail = [this] {
    m_opened = true;
    CloseChannel();
    return false;
  };
  BusyState busy = CheckBusy();
  if (!busy.ok) return fail();
  if (busy.voxBusy || busy.lsiBusy) return DXERR(), Err(3, "Device %s is busy (in use)", m_name), fail();
  // These three parameters are optional and fall back to false; the ones read further down make
  // the open fail when they can't be read.
  if (!GetDevBool(REGID_R4DxMediaUseDxCallpCPA, &m_useDxCallpCPA)) m_useDxCallpCPA = false;
  if (!GetDevBool(REGID_R4DxSupportsG726, &m_supportsG726)) m_supportsG726 = false;
  if (!GetDevBool(REGID_R4DxSupportsG721, &m_supportsG721)) m_supportsG721 = false;
  // Must come before dx_initcallp, because dx_deltones would also delete the call progress tones
  // set up there.
  if (!RemoveTones(4, false)) return fail();
  bool noPerfect = false;
  if (!GetDevBool(REGID_R4DxMediaPerfectCallAnalysisDisable, &noPerfect)) return fail();
  if (!noPerfect) dx_initcallp(m_handle);
  if (!GetDevBool(REGID_R4DxMediaUseDigitCountEvents, &m_useDigitCountEvents)) return fail();
  if (m_useDigitCountEvents && dx_setevtmsk(m_handle, kDxDigitEventMask) != 0)
    return DXERR(), ApiErr(89), fail();
  if (!GetDevBool(REGID_R4DxMediaRecord2BeepDisabled, &m_record2BeepDisabled)) return fail();
  if (!R4ScBusFloatingSlotRefresh(TECHTYPE_R4DxMedia, GetTechIndex(), m_handle, dx_getxmitslot))
    return fail();
  if (!Idle(__LINE__)) return fail();
  // Set last: every earlier failure after OpenChannel goes through fail().
  m_opened = true;
  return true;
}

bool CR4DxMedia::DoClose() {
  if (m_disabled) return DXERR(), Err(86, "%s", kDxDisabled);
  CloseChannel();
  return SetState(DEVSTATE_Closed, true, "R4DxMedia", __LINE__);
}

bool CR4DxMedia::DoUnavailable() {
  if (!m_disabled && m_opened) {
    // Stops a delayed abort, whose timer would otherwise fire and call dx_stopch on a closed
    // channel.
    KillTechTimer(1);
    CloseChannel();
  }
  return SetState(DEVSTATE_Unavailable, true, "R4DxMedia", __LINE__);
}

bool CR4DxMedia::DoAvailable() {
  if (m_disabled || m_opened) return Idle(__LINE__);
  // Reached only when the channel is closed. On an open one, Initialise would wipe m_name, which
  // CloseChannel needs to release the shared handle.
  Initialise();
  return DoOpen();
}

bool CR4DxMedia::DoReset() {
  if (m_disabled) return DXERR(), Err(69, "%s", kDxDisabled);
  BusyState busy = CheckBusy();
  // An unreadable state is treated as busy so that a stop is still tried.
  if (!busy.ok) busy.voxBusy = true, busy.lsiBusy = false;
  // A dialling channel is not stopped, and the device isn't set idle here either.
  if (busy.awaited) return true;
  if (busy.voxBusy) dx_stopch(m_handle, EV_SYNC);
  // The second look only decides on a warning; the device goes idle even if the channel still
  // seems busy.
  BusyState after = CheckBusy();
  if (!after.ok || after.voxBusy)
    Warn(55, "FirwmareIsBusy=%s bVoxBusy=%d bLsiBusy=%d", after.ok ? "Ok" : "Fail", after.voxBusy ? 1 : 0,
         after.lsiBusy ? 1 : 0);
  return Idle(__LINE__);
}

bool CR4DxMedia::DoAbort() {
  if (m_disabled) return DXERR(), Err(72, "%s", kDxDisabled);
  // Between two repeats of a cadence tone only a timer is running, so no completion event would
  // follow a stop. The repeats are cancelled and the device goes idle at once.
  if (GetSubState() == DEVSUBSTATE_DxxCadenceTimerOn) {
    m_toneRepeatsLeft = 0;
    SetSubState(DEVSUBSTATE_None);
    KillTechTimer(0);
    return Idle(__LINE__);
  }
  // With a positive delay (300 by default) the stop is left to timer 1, whose handler calls
  // dx_stopch. A delay of 0 or less stops the channel right here.
  if (m_preStopAbortDelay > 0) return SetTechTimer(1, static_cast<UINT>(m_preStopAbortDelay));
  if (dx_stopch(m_handle, EV_ASYNC) < 0) return DXERR(), ApiErr(18);
  return true;
}

// Timer 0 plays the next repeat of a cadence tone, 1 carries out the delayed abort, 2 and 3 end
// the waits for audio and for silence. Each kills itself first, so it acts once per start.
bool CR4DxMedia::OnTechTimer(int timer) {
  switch (timer) {
    case 0:
      if (GetSubState() == DEVSUBSTATE_DxxCadenceTimerOn) SetSubState(DEVSUBSTATE_None);
      KillTechTimer(0);
      if (dx_playtone(m_handle, &m_toneTemplate, m_tpt.data(), EV_ASYNC) < 0) return DXERR(), ApiErr(66);
      return true;
    case 1:
      KillTechTimer(1);
      if (dx_stopch(m_handle, EV_ASYNC) < 0) return DXERR(), ApiErr(91);
      return true;
    case 2:
      KillTechTimer(2);
      m_waitingAudio = false;
      // A timeout is not an error: the wait completes successfully with the value false.
      return OperationCompleteBool(true, false);
    case 3:
      KillTechTimer(3);
      m_waitingSilence = false;
      return OperationCompleteBool(true, false);
    default:
      return DXERR(), Err(65, "Unknown timer index=0x%x", timer);
  }
}

bool CR4DxMedia::DoListen(TECHTYPE tech, int index) {
  if (m_disabled) return DXERR(), Err(82, "%s", kDxDisabled);
  CRouterInfo* info = nullptr;
  if (!GetRouterInfo(&info)) return false;
  // Only an SC-bus router can name a transmit slot, so any other kind is refused with error 40.
  auto* sc = dynamic_cast<CScBusRouterInfo*>(info);
  if (!sc) return DXERR(), Err(40, "RouterInfo not SC Bus");
  int slot = -1;
  if (!sc->GetScBusTransmitSlot(tech, index, &slot)) return false;
  int32_t ts = slot;
  // A list of one slot, passed by pointer; 'ts' has to live until dx_listen returns.
  SC_TSINFO info1{1, &ts};
  if (dx_listen(m_handle, &info1) != 0) return DXERR(), ApiErr(41);
  // Stored only after dx_listen has succeeded, so a failed attempt keeps the previous slot.
  m_listenSlot = slot;
  return OperationCompleteListen(true);
}

// m_listenSlot stays as it is, since it records the last successful listen and not whether the
// channel is listening now.
bool CR4DxMedia::DoUnlisten() {
  if (m_disabled) return DXERR(), Err(83, "%s", kDxDisabled);
  if (dx_unlisten(m_handle) != 0) return DXERR(), ApiErr(42);
  return OperationCompleteUnlisten(true);
}
