// CR4SiTrunk: the station's events (ringer, station state, keys, service)
// and the call and key-wait timers.
#include <cstring>

#include "r4sitrunk.h"
#include "siinternal.h"
#include "srlevent.h"
#include "velim/multicast.h"

// Turns what the station reports into trunk state changes. Library events enter through
// DoEventNotify and are sorted by OnSrl; hook switch moves go on through OnKeyEvent to OnLoopOn
// and OnLoopOff, which decide by the current state what the move means. The two timers and the end
// of the dial tone come in by their own entry points and check the state again, since the call may
// have moved on in the meantime. Several steps finish what the trunk's call methods only
// requested, such as the end of an abort, a reset or a block.
bool CR4SiTrunk::DoEventNotify(const CEvent& event) {
  if (dynamic_cast<const CMulticastEvent*>(&event)) return true;
  auto* srl = dynamic_cast<const CSrlEvent*>(&event);
  if (!srl) return SIERR(), Err(16, "Event pointer is NULL");
  return OnSrl(*srl);
}

bool CR4SiTrunk::OnSrl(const CSrlEvent& event) {
  const DEVSTATE state = GetState();
  const bool resetting = state == DEVSTATE_Resetting || state == DEVSTATE_Aborting;
  switch (event.Type) {
    case SiEvSetRingerSuccess:
      if (state == DEVSTATE_Calling && m_outboundByRing) {
        // Ringing has begun, so the limit for an answer starts now. If the timer cannot be set,
        // the call ends and the ringer is stopped, or the station would ring without end.
        if (SetTechTimer(kSiCallTimer, static_cast<UINT>(m_callTimeout) * 100)) return true;
        SetState(DEVSTATE_NoConnect, false, "R4SiTrunk", __LINE__);
        return RingerOff();
      }
      // Here the ringer's stop completes an abort or a reset. In other states, such as Connected
      // after an answer, the event changes nothing.
      return !resetting || Idle(__LINE__);
    // A failure event is numbered as its success event plus a fixed offset.
    case SiEvSetRingerSuccess + SiEvFailOffset:
      if (state == DEVSTATE_Calling && m_outboundByRing) {
        KillTechTimer(kSiCallTimer);
        return SetState(DEVSTATE_NoConnect, false, "R4SiTrunk", __LINE__);
      }
      // Even a failed ringer command ends the abort or reset, or the device would stay in that
      // state.
      return !resetting || Idle(__LINE__);
    case SiEvSetStationStateSuccess:
      if (state == DEVSTATE_Blocking) return SetState(DEVSTATE_Blocked, true, "R4SiTrunk", __LINE__);
      // DoOpen and DoClose set the station state too, so the event counts only while blocking or
      // unblocking is under way.
      return state != DEVSTATE_UnBlocking || Idle(__LINE__);
    case SiEvSetStationStateSuccess + SiEvFailOffset:
      if (state == DEVSTATE_Blocking) {
        SIERR(), Warn(61, "SiEvSetStationStateFail event arrived, cannot change state to Blocked.");
        // Returns to the state before the request, with false to mark the failure.
        return SetState(DEVSTATE_Idle, false, "R4SiTrunk", __LINE__);
      }
      if (state == DEVSTATE_UnBlocking) {
        SIERR(), Warn(62, "SiEvSetStationStateFail event arrived, cannot change state to Idle.");
        return SetState(DEVSTATE_Blocked, false, "R4SiTrunk", __LINE__);
      }
      return true;
    case SiEvKeyState: {
      SI_KEYSTATE key{};
      // Copied out byte by byte, so the event's data need not be aligned for the structure.
      std::memcpy(&key, event.Data, sizeof key);
      return OnKeyEvent(key);
    }
    case SiEvDeviceServiceIn:
      return Idle(__LINE__);
    case SiEvDeviceServiceOut:
      // The tone is stopped while the state still says Accepting; after the change to NetworkDown
      // this test would no longer hold.
      if (state == DEVSTATE_Accepting && m_acceptByDialTone) AbortDialTone();
      return SetState(DEVSTATE_NetworkDown, false, "R4SiTrunk", __LINE__);
    default: {
      bool handled = false;
      const bool ok = OnCompletion(event, &handled);
      return handled ? ok : true;
    }
  }
}

bool CR4SiTrunk::OnKeyEvent(const SI_KEYSTATE& key) {
  const bool anyKey = m_awaitedKey == 0 || m_awaitedKey == SiNotGiven;
  // The sub-state shows that a key wait is running. Without it, key presses are not stored.
  if (GetSubState() == DEVSUBSTATE_R4SiGetKeyEvent && (anyKey || static_cast<uint32_t>(m_awaitedKey) == key.ulKeyId)) {
    m_lastKeyId = static_cast<int>(key.ulKeyId);
    m_lastKeyState = key.eState;
    m_lastKeyDuration = key.iMsDuration;
    KillTechTimer(kSiKeyTimer);
    // Timer and sub-state are cleared before completion is reported, so the device is already free
    // for the next operation.
    SetSubState(DEVSUBSTATE_None);
    if (!OperationComplete(true)) SIERR(), Warn(35, "Failed doing OnGetSetComplete()");
  }
  // There is no return above: a hook switch event that ends a key wait must still drive the call
  // below.
  if (key.ulKeyId != SiKeyHookSwitch) return true;
  if (key.eState == SiKeyStateDown) return OnLoopOn();
  if (key.eState == SiKeyStateUp) return OnLoopOff();
  return true;
}

bool CR4SiTrunk::OnLoopOn() {
  switch (GetState()) {
    case DEVSTATE_Idle:
      return SetState(DEVSTATE_InboundRinging, true, "R4SiTrunk", __LINE__);
    case DEVSTATE_UnBlocking:
      // The handset was lifted before the unblock was confirmed. The device passes through Idle to
      // ring in, and the late confirmation is ignored because the state is no longer UnBlocking.
      return Idle(__LINE__) && SetState(DEVSTATE_InboundRinging, true, "R4SiTrunk", __LINE__);
    case DEVSTATE_Calling:
      // The user answered, so the timer must not end the call any more. The ringer is stopped
      // last, once Connected is set.
      KillTechTimer(kSiCallTimer);
      if (!SetState(DEVSTATE_Connected, true, "R4SiTrunk", __LINE__)) return false;
      return !m_outboundByRing || RingerOff();
    case DEVSTATE_Opening:
    case DEVSTATE_Aborting:
    case DEVSTATE_Resetting:
    case DEVSTATE_Closing:
    case DEVSTATE_Connected:
    case DEVSTATE_RemoteDisconnected:
    case DEVSTATE_Disconnecting:
    case DEVSTATE_NoConnect:
      return true;
    // A lifted handset makes no sense in the states left over, InboundRinging for example, so the
    // device is reset.
    default:
      return ResetOnBadState("CR4SiTrunk::OnLoopOn");
  }
}

bool CR4SiTrunk::OnLoopOff() {
  switch (GetState()) {
    case DEVSTATE_Opening:
      return Idle(__LINE__);
    case DEVSTATE_Blocking:
      return SetState(DEVSTATE_Blocked, true, "R4SiTrunk", __LINE__);
    case DEVSTATE_Idle:
    case DEVSTATE_Aborting:
    case DEVSTATE_Resetting:
    case DEVSTATE_Closing:
    case DEVSTATE_Blocked:
    case DEVSTATE_RemoteDisconnected:
    case DEVSTATE_Disconnecting:
    case DEVSTATE_NoConnect:
      return true;
    case DEVSTATE_Calling:
      return SetState(DEVSTATE_NoConnect, true, "R4SiTrunk", __LINE__);
    case DEVSTATE_InboundRinging:
    case DEVSTATE_Rejecting:
      // The user gave up before the call was accepted, or hung up after a reject; both leave the
      // station free.
      return Idle(__LINE__);
    case DEVSTATE_Accepting:
      if (m_acceptByDialTone) {
        // Only noted here: the tone has to end first, and OnMediaCommandComplete then reports the
        // hang-up.
        m_acceptAborted = true;
        return AbortDialTone();
      }
      // Passes through Connected so that the accept is seen to complete before the disconnect
      // follows.
      return SetState(DEVSTATE_Connected, true, "R4SiTrunk", __LINE__) &&
             SetState(DEVSTATE_RemoteDisconnected, true, "R4SiTrunk", __LINE__);
    case DEVSTATE_Connected:
      return SetState(DEVSTATE_RemoteDisconnected, true, "R4SiTrunk", __LINE__);
    default:
      return ResetOnBadState("CR4SiTrunk::OnLoopOff");
  }
}

bool CR4SiTrunk::OnTechTimer(int timer) {
  if (timer == kSiCallTimer) return OnCallTimeout();
  if (timer == kSiKeyTimer) return OnKeyWaitTimeout();
  return SIERR(), Err(17, "Undefined Timer index=%d", timer);
}

bool CR4SiTrunk::OnCallTimeout() {
  KillTechTimer(kSiCallTimer);
  // The call was answered or ended before the timeout was handled, so there is nothing to stop.
  if (GetState() != DEVSTATE_Calling) return true;
  if (!SetState(DEVSTATE_NoConnect, true, "R4SiTrunk", __LINE__)) return false;
  // Only a call that rings has a ringer to turn off.
  return !m_outboundByRing || RingerOff();
}

bool CR4SiTrunk::OnKeyWaitTimeout() {
  KillTechTimer(kSiKeyTimer);
  // The awaited key came first and already completed the operation, which must not complete twice.
  if (GetSubState() != DEVSUBSTATE_R4SiGetKeyEvent) return true;
  SetSubState(DEVSUBSTATE_None);
  if (!OperationComplete(false)) SIERR(), Warn(36, "Failed doing OnGetSetComplete()");
  return true;
}

// The result is ignored: whether the tone ran out, was cut off by a digit or failed, the accept
// goes on.
bool CR4SiTrunk::OnMediaCommandComplete(bool) {
  switch (GetState()) {
    case DEVSTATE_Idle:
    case DEVSTATE_Resetting:
    case DEVSTATE_Closing:
    case DEVSTATE_RemoteDisconnected:
      return true;
    case DEVSTATE_Aborting:
      // Completes the abort that DoAbort left open when it stopped the tone.
      return Idle(__LINE__);
    case DEVSTATE_Accepting: {
      if (!SetState(DEVSTATE_Connected, true, "R4SiTrunk", __LINE__)) return false;
      // With no hang-up during the tone the call stays connected; otherwise the flag is used up
      // and the disconnect follows at once.
      if (!m_acceptAborted) return true;
      m_acceptAborted = false;
      return SetState(DEVSTATE_RemoteDisconnected, true, "R4SiTrunk", __LINE__);
    }
    default:
      return ResetOnBadState("R4SiTrunk::OnMediaCommandComplete");
  }
}
