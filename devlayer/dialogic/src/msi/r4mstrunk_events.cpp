// CR4MsTrunk: the station's signalling and ring events, the worker
// threads' results, the timers and the media completions.
#include <cstdint>
#include <cstring>

#include "msinternal.h"
#include "r4mstrunk.h"
#include "srlevent.h"

// Entry for the board events. Anything that isn't a CSrlEvent makes the cast give null and is
// refused with error 17. The event's first two bytes select the handler; with shorter data 'what'
// stays 0.
bool CR4MsTrunk::DoEventNotify(const CEvent& event) {
  auto* srl = dynamic_cast<const CSrlEvent*>(&event);
  if (!srl) return MSTERR(), Err(17, "Event pointer is NULL");
  uint16_t what = 0;
  if (srl->Length >= static_cast<int>(sizeof what)) std::memcpy(&what, srl->Data, sizeof what);
  switch (srl->Type) {
    case kMsEvSignal:
      if (what == kMsLoopOff) return OnLoopOff(false);
      if (what == kMsLoopOn) return OnLoopOn();
      if (what == kMsFlash) return OnFlashHook();
      return true;
    case kMsEvRing:
      if (what == kMsRingAnswered) return OnRingAns();
      if (what == kMsRingStopped) return OnRingStop();
      // Ring events other than answered and stopped count as the ringing having run out.
      return OnRingDone();
    case kMsEvNoRing:
      return what == kMsGlare ? OnGlare() : true;
    default:
      return true;
  }
}

// Ends a pending flash wait and completes its operation with 'result'. With no wait pending it
// does nothing, so callers needn't check first and the operation isn't completed twice.
bool CR4MsTrunk::EndFlashWait(bool result) {
  if (!m_waitingFlash) return true;
  KillTechTimer(kTimerFlash);
  m_waitingFlash = false;
  return OperationComplete(result);
}

bool CR4MsTrunk::StartFlashWait(int seconds) {
  // A flash already recorded in m_flashSeen satisfies the wait at once, as does a wait under one
  // second. The flag isn't cleared here: the application sets it back through
  // REGID_R4MsTrunkFlashHookFlag.
  if (seconds < 1 || m_flashSeen) return OperationComplete(true);
  if (!SetTechTimer(kTimerFlash, static_cast<UINT>(seconds) * 1000u)) return false;
  // Set after the timer has started, so a failed start leaves no wait behind. For 3 seconds the
  // timer gets 3000.
  m_waitingFlash = true;
  return SetAsyncCompletion();
}

bool CR4MsTrunk::OnFlashHook() {
  m_flashSeen = true;
  return EndFlashWait(true);
}

bool CR4MsTrunk::ToConnected(bool first, bool second) {
  SetCPAResult(first, second);
  return To(DEVSTATE_Connected, __LINE__);
}

// The phone is on hook, by a station event or, with fromTimer, because the time allowed after
// battery off has passed. Opening and Blocking finish on the timer path alone; a loop-off event
// leaves them waiting. A pending flash wait fails first, whatever the state.
bool CR4MsTrunk::OnLoopOff(bool fromTimer) {
  if (fromTimer) KillTechTimer(kTimerLoopOff);
  EndFlashWait(false);
  switch (GetState()) {
    case DEVSTATE_Opening: return !fromTimer || Idle(__LINE__);
    case DEVSTATE_Blocking: return !fromTimer || To(DEVSTATE_Blocked, __LINE__);
    case DEVSTATE_Idle:
    case DEVSTATE_Aborting:
    case DEVSTATE_Resetting:
    case DEVSTATE_Closing:
    case DEVSTATE_Blocked:
    case DEVSTATE_RemoteDisconnected:
    case DEVSTATE_Disconnecting:
    case DEVSTATE_NoConnect: return true;
    case DEVSTATE_Calling: return To(DEVSTATE_NoConnect, __LINE__);
    case DEVSTATE_InboundRinging:
    case DEVSTATE_Rejecting: return Idle(__LINE__);
    case DEVSTATE_Accepting:
      if (m_acceptByDialTone) {
        // The dial tone is still playing, so the state can't change yet. The flag makes
        // OnMediaCommandComplete pass through Connected to RemoteDisconnected once the abort has
        // ended the tone.
        m_acceptAborted = true;
        return MediaAbort();
      }
      return To(DEVSTATE_Connected, __LINE__) && To(DEVSTATE_RemoteDisconnected, __LINE__);
    case DEVSTATE_Connected: return To(DEVSTATE_RemoteDisconnected, __LINE__);
    default: return ResetOnBadState("CR4MsTrunk::OnLoopOff");
  }
}

bool CR4MsTrunk::OnLoopOn() {
  switch (GetState()) {
    case DEVSTATE_Opening: return !m_dm3 || To(DEVSTATE_InboundRinging, __LINE__);
    case DEVSTATE_Idle: return !m_loopOnIsInbound || To(DEVSTATE_InboundRinging, __LINE__);
    case DEVSTATE_UnBlocking:
      // The unblocking has to end in Idle before the off-hook phone can be reported as a new call.
      return Idle(__LINE__) && (!m_loopOnIsInbound || To(DEVSTATE_InboundRinging, __LINE__));
    case DEVSTATE_Aborting:
    case DEVSTATE_Resetting:
    case DEVSTATE_Closing:
    case DEVSTATE_Calling:
    case DEVSTATE_Connected:
    case DEVSTATE_RemoteDisconnected:
    case DEVSTATE_Disconnecting:
    case DEVSTATE_NoConnect: return true;
    default: return ResetOnBadState("CR4MsTrunk::OnLoopOn");
  }
}

bool CR4MsTrunk::OnRingAns() {
  switch (GetState()) {
    // The phone was answered while the call was being aborted, so the connection has to be taken
    // down.
    case DEVSTATE_Aborting: return DoDisconnect();
    case DEVSTATE_Resetting: return true;
    case DEVSTATE_Calling: return ToConnected(true, false);
    case DEVSTATE_Connected:
      // Without m_waitForConnect a ring result that arrives in Connected is ignored; with it, the
      // result is out of place and resets the trunk.
      if (!m_waitForConnect) return true;
      [[fallthrough]];
    default: return ResetOnBadState("CR4MsTrunk::OnRingAns");
  }
}

bool CR4MsTrunk::OnRingDone() {
  switch (GetState()) {
    case DEVSTATE_Aborting:
    case DEVSTATE_Resetting: return true;
    case DEVSTATE_Calling: return To(DEVSTATE_NoConnect, __LINE__);
    case DEVSTATE_Connected:
      if (!m_waitForConnect) return true;
      [[fallthrough]];
    default: return ResetOnBadState("CR4MsTrunk::OnRingDone");
  }
}

bool CR4MsTrunk::OnRingStop() {
  const DEVSTATE state = GetState();
  if (state == DEVSTATE_Idle || state == DEVSTATE_Aborting || state == DEVSTATE_Resetting) return true;
  return ResetOnBadState("CR4MsTrunk::OnRingStop");
}

bool CR4MsTrunk::OnGlare() {
  switch (GetState()) {
    // The phone went off hook just as it was to ring. The outbound call is already being given up,
    // so this becomes an inbound call if off hook counts as one.
    case DEVSTATE_Aborting: return !m_loopOnIsInbound || To(DEVSTATE_InboundRinging, __LINE__);
    case DEVSTATE_Resetting: return true;
    case DEVSTATE_Calling: return ToConnected(true, true);
    default: return ResetOnBadState("CR4MsTrunk::OnGlare");
  }
}

bool CR4MsTrunk::OnZipDone(bool ok) {
  // Cleared before the state is looked at, since the worker has ended in each case.
  m_zipRunning = false;
  switch (GetState()) {
    case DEVSTATE_Idle:
    case DEVSTATE_Aborting: return true;
    case DEVSTATE_Resetting: return To(DEVSTATE_Idle, __LINE__, ok);
    case DEVSTATE_Calling: return SetCPAResult(true, false), To(DEVSTATE_Connected, __LINE__, ok);
    // The call went Connected as the tone started; its end leaves the call be.
    case DEVSTATE_Connected: return true;
    default: return ResetOnBadState("CR4MsTrunk::OnZipDone");
  }
}

// Success doesn't finish the operation yet: the loop gets m_maxLoopOffWait (3000 by default) to
// settle, then OnLoopOff(true) completes it. Below 1 that happens at once. A failure completes
// Opening or Blocking with a false result, as no timer will follow.
bool CR4MsTrunk::OnBatteryOffDone(bool ok) {
  if (ok) {
    if (m_maxLoopOffWait < 1) return OnLoopOff(true);
    return SetTechTimer(kTimerLoopOff, static_cast<UINT>(m_maxLoopOffWait));
  }
  if (GetState() == DEVSTATE_Opening) return To(DEVSTATE_Idle, __LINE__, false);
  if (GetState() == DEVSTATE_Blocking) return To(DEVSTATE_Blocked, __LINE__, false);
  return true;
}

bool CR4MsTrunk::OnTechMsg(int n, WPARAM wParam, LPARAM) {
  const bool ok = wParam != 0;
  switch (n) {
    case kMsgZipDone: return OnZipDone(ok);
    case kMsgIndicatorDone: return OperationComplete(ok);
    case kMsgBatteryOff: return OnBatteryOffDone(ok);
    default: return MSTERR(), Err(13, "Unsupported tech message 0x%x", n);
  }
}

bool CR4MsTrunk::OnTechTimer(int timer) {
  switch (timer) {
    case kTimerDisconnect: return OnDisconnectDone();
    case kTimerFlash:
      KillTechTimer(kTimerFlash);
      // A timeout also completes with true; the application reads the flash hook flag to learn
      // whether a flash came.
      return EndFlashWait(true);
    case kTimerLoopOff: return OnLoopOff(true);
    default: return MSTERR(), Err(14, "Unsupported timer index 0x%x", timer);
  }
}

// The media result is ignored: an accept reaches Connected even if its tone failed or was aborted.
bool CR4MsTrunk::OnMediaCommandComplete(bool) {
  switch (GetState()) {
    case DEVSTATE_Idle:
    case DEVSTATE_Resetting:
    case DEVSTATE_Closing:
    case DEVSTATE_RemoteDisconnected: return true;
    case DEVSTATE_Aborting: return Idle(__LINE__);
    case DEVSTATE_Accepting:
      if (!To(DEVSTATE_Connected, __LINE__)) return false;
      if (!m_acceptAborted) return true;
      m_acceptAborted = false;
      return To(DEVSTATE_RemoteDisconnected, __LINE__);
    default: return ResetOnBadState("R4MsTrunk::OnMediaCommandComplete");
  }
}
