// CR4AgTrunk: the channel's events and the trunk's timers on the owner
// thread: rings, ring off, loop current off, hook completions, the on-hook
// delay, the end of a dial on the media partner, and caller identification.
#include <cstring>

#include "../dxmedia/r4dxmedia.h"
#include "agtrunkinternal.h"
#include "r4agtrunk.h"
#include "srlevent.h"
#include "vendor/voice.h"
#include "velim/ovglobal.h"

// Turns channel events and timer expiries into state changes of the trunk. DoEventNotify unpacks
// an SRL event and passes it to the channel status or hook handlers, which pick the next state
// from the current one and ask for it through Request or reset the trunk. Going off-hook leads to
// a dial, an answered call or a blocked line, while going on-hook starts a delay timer whose
// expiry brings the trunk to Idle. Caller identification is collected into members before a call
// is offered, and the getters at the end read those members. The glare substate, the seen-event
// bits and the wait mask carry facts from one event to a later one.
bool CR4AgTrunk::DoEventNotify(const CEvent& event) {
  auto* srl = dynamic_cast<const CSrlEvent*>(&event);
  if (!srl) return AGERR(), Err(5, "Event pointer is NULL");
  if (srl->Length < static_cast<int32_t>(sizeof(DX_CST)))
    return AGERR(), Err(6, "Event 0x%x has %ld bytes of data < sizeof(DX_CST)=%ld", static_cast<unsigned>(srl->Type),
                        static_cast<long>(srl->Length), static_cast<long>(sizeof(DX_CST)));
  uint16_t code = 0;
  std::memcpy(&code, srl->Data, sizeof code);
  if (srl->Type == TDX_CST) return OnChannelStatus(code);
  if (srl->Type == TDX_SETHOOK && code == DX_ONHOOK) return OnHookComplete();
  if (srl->Type == TDX_SETHOOK && code == DX_OFFHOOK) return OnOffHookComplete();
  return AGERR(), Err(7, "Unexpected event type=%ld cst_event=0x%lx", static_cast<long>(srl->Type),
                      static_cast<unsigned long>(code));
}

bool CR4AgTrunk::OnChannelStatus(int code) {
  // Status codes count from 1 and bits from 0, so code 3 gives 1u << 2 = 0x4. A code outside 1-32
  // gives 0, which avoids an invalid shift and neither marks an event as seen nor ends a wait.
  const uint32_t bit = code >= 1 && code <= 32 ? 1u << (code - 1) : 0;
  // Seen bits stay set until REGID_R4AgClearCstEvent clears them, so a wait that starts after the
  // event still finds it.
  m_cstSeen |= bit;
  // The wait ends before the state handling below, whose result is returned separately. The value
  // 1 tells the waiting caller that the event came.
  if (bit & m_cstWaitMask) EndCstWait(1);
  switch (code) {
    case DE_RINGS: return OnRings();
    case DE_LCOFF: return OnLoopCurrentOff();
    case DE_RNGOFF: return OnRingOff();
    case DE_SILON: case DE_SILOF: case DE_LCON: case DE_WINK: case DE_DIGITS: case DE_LCREV: case DE_TONEON:
    case DE_TONEOFF:
      return true;
    default:
      return AGERR(), Err(7, "Unexpected event type=%ld cst_event=0x%lx", static_cast<long>(TDX_CST),
                          static_cast<unsigned long>(code));
  }
}

bool CR4AgTrunk::EndCstWait(int value) {
  KillTechTimer(kAgCstWaitTimer);
  // With the mask at 0, a repeat of the same event or a later hook completion finds no wait to end
  // a second time.
  m_cstWaitMask = 0;
  return OperationCompleteInt(true, value);
}

namespace {

// States on the way to Idle (or out of service): a ring or a ring-off there
// changes nothing, as the line is looked at again once the trunk is Idle.
bool BoundForIdle(DEVSTATE state) {
  switch (state) {
    case DEVSTATE_Opening: case DEVSTATE_Closing: case DEVSTATE_Disconnecting: case DEVSTATE_Aborting:
    case DEVSTATE_Resetting: case DEVSTATE_UnBlocking:
      return true;
    default:
      return false;
  }
}

}  // namespace

// A ring means a new call in Idle, a repeat while a call is already being offered or accepted, and
// a collision while the trunk itself is seizing the line.
bool CR4AgTrunk::OnRings() {
  if (BoundForIdle(GetState())) return true;
  switch (GetState()) {
    case DEVSTATE_Idle:
      // With incoming calls disabled the ring counts as handled and nothing changes.
      // OnStateTransition arranges a fresh look at the line on a later return to Idle with calls
      // enabled.
      return !IsIncomingCallEnabled() || OfferCall();
    // The call was taken from the line's state before its ring event came.
    case DEVSTATE_InboundRinging: case DEVSTATE_Accepting:
      return true;
    case DEVSTATE_Blocking: case DEVSTATE_Calling:
      // The off-hook command is still running, so the collision is just noted here.
      // OnOffHookComplete reads the substate and treats the line as an answered call.
      return SetSubState(DEVSUBSTATE_R4AgTrunkGlare);
    default:
      return ResetOnBadState("CR4AgTrunk::OnRings");
  }
}

bool CR4AgTrunk::OfferCall() {
  // The caller's number and name are stored before the state change is requested, so they can be
  // read as soon as the call is seen as ringing.
  if (!CollectCallerId()) return true;
  return Request(DEVSTATE_InboundRinging, true, __LINE__);
}

// A call that rang before the trunk took calls is still ringing on the line.
bool CR4AgTrunk::LookForRing() {
  // The check was posted as a message, so the trunk may have left Idle or stopped taking calls in
  // the meantime. That is no error, and the line is then left alone.
  if (GetState() != DEVSTATE_Idle || !IsIncomingCallEnabled()) return true;
  long status = 0;
  if (!ReadLineStatus(&status)) return false;
  return (status & RLS_RING) == 0 || OfferCall();
}

// Back in Idle with calls enabled, the line may be ringing already; a call
// that was offered and rejected is not offered again.
bool CR4AgTrunk::OnStateTransition(DEVSTATE oldState, DEVSTATE newState) {
  if (!CTrunkDev::OnStateTransition(oldState, newState)) return false;
  if (newState != DEVSTATE_Idle || oldState == DEVSTATE_InboundRinging || oldState == DEVSTATE_Rejecting ||
      !IsIncomingCallEnabled())
    return true;
  // Posting lets this transition finish first. LookForRing then runs from OnTechMsg and may
  // request the next state itself.
  return PostTechMsg(kAgLookForRingMsg, 0, 0);
}

bool CR4AgTrunk::OnTechMsg(int n, WPARAM, LPARAM) {
  if (n == kAgLookForRingMsg) return LookForRing();
  return AGERR(), Err(28, "Unsupported tech message 0x%x", static_cast<unsigned>(n));
}

bool CR4AgTrunk::OnRingOff() {
  if (BoundForIdle(GetState())) return true;
  switch (GetState()) {
    // A caller who gave up before the trunk took calls.
    case DEVSTATE_Idle:
      return true;
    case DEVSTATE_InboundRinging:
      // The caller gave up, so the stored number and name must not be reported as available once
      // the trunk is back in Idle.
      ClearCallerIdFlags();
      return Request(DEVSTATE_Idle, true, __LINE__);
    default:
      return ResetOnBadState("CR4AgTrunk::OnRingOff");
  }
}

// Loss of loop current is read as the far end hanging up. It ends a dial as NoConnect and an
// answered or half-answered call as RemoteDisconnected; in states where the line is blocked or
// already going down it brings no news.
bool CR4AgTrunk::OnLoopCurrentOff() {
  switch (GetState()) {
    case DEVSTATE_Blocked: case DEVSTATE_Blocking: case DEVSTATE_UnBlocking: case DEVSTATE_RemoteDisconnected:
    case DEVSTATE_Disconnecting: case DEVSTATE_NoConnect:
      return true;
    case DEVSTATE_Calling:
      return Request(DEVSTATE_NoConnect, true, __LINE__);
    case DEVSTATE_Accepting: case DEVSTATE_Rejecting: case DEVSTATE_Connected:
      return Request(DEVSTATE_RemoteDisconnected, true, __LINE__);
    default:
      return ResetOnBadState("CR4AgTrunk::OnLoopCurrentOff");
  }
}

bool CR4AgTrunk::OnOffHookComplete() {
  m_wentOffHook = true;
  // Set by OnRings when a ring arrived during the seizure. It changes the outcome for Calling and
  // Blocking alone.
  const bool glare = GetSubState() == DEVSUBSTATE_R4AgTrunkGlare;
  switch (GetState()) {
    case DEVSTATE_Calling:
      // A ring during the off-hook seized the line: the call is answered.
      if (glare) return Request(DEVSTATE_Connected, true, __LINE__);
      // The state stays Calling while the media partner dials; OnMediaCommandComplete brings the
      // outcome.
      return MediaDial(GetDialNumber(), IsCPARequested());
    case DEVSTATE_Blocking:
      return Request(glare ? DEVSTATE_Connected : DEVSTATE_Blocked, true, __LINE__);
    case DEVSTATE_Accepting:
      return Request(DEVSTATE_Connected, true, __LINE__);
    case DEVSTATE_Aborting: case DEVSTATE_Resetting:
      // The command was abandoned while the line was being seized, so the line is released again.
      // Idle then follows from the on-hook completion and its delay, not from here. If the release
      // cannot be started, no such event will come, so Idle is requested at once as a failure.
      if (GoOnHook()) return true;
      Request(DEVSTATE_Idle, false, __LINE__);
      return AGERR(), Err(9, "GoOnHook() failed");
    default:
      return ResetOnBadState("CR4AgTrunk::OnOffHookComplete");
  }
}

bool CR4AgTrunk::OnHookComplete() {
  // A status wait does not outlast the hang-up: it ends with 0, meaning the event did not come.
  if (m_cstWaitMask) EndCstWait(0);
  // Idle is not requested yet. The line first rests on-hook for m_onHookDelayMs milliseconds, and
  // OnOnHookDelayElapsed completes the command.
  return SetTechTimer(kAgOnHookDelayTimer, static_cast<UINT>(m_onHookDelayMs));
}

// Finishes the commands that ended by hanging up. A trunk already in Idle has nothing left to
// finish.
bool CR4AgTrunk::OnOnHookDelayElapsed() {
  KillTechTimer(kAgOnHookDelayTimer);
  switch (GetState()) {
    case DEVSTATE_Idle:
      return true;
    case DEVSTATE_Opening: case DEVSTATE_Aborting: case DEVSTATE_Resetting: case DEVSTATE_UnBlocking:
    case DEVSTATE_Disconnecting:
      return Request(DEVSTATE_Idle, true, __LINE__);
    default:
      return ResetOnBadState("CR4AgTrunk::OnOnHookDelayElapsed");
  }
}

bool CR4AgTrunk::OnTechTimer(int timer) {
  switch (timer) {
    case kAgOnHookDelayTimer:
      return OnOnHookDelayElapsed();
    case kAgCstWaitTimer:
      // The wait ran out of time, so the caller gets 0 where an event in time would have given 1.
      return EndCstWait(0);
    default:
      return AGERR(), Err(8, "Unknown timer index=0x%x", timer);
  }
}

// ---- the dial on the media partner ----

bool CR4AgTrunk::OnMediaCommandComplete(bool result) {
  // The dial is the one media command this trunk expects to complete, so a completion outside
  // Calling resets the trunk.
  if (GetState() == DEVSTATE_Calling) return OnDialComplete(result);
  return ResetOnBadState("CR4AgTrunk::OnMediaCommandComplete");
}

bool CR4AgTrunk::OnDialComplete(bool ok) {
  if (!ok) {
    // Clears the call progress result, so that the outcome of an earlier dial cannot be taken for
    // this one.
    SetCPAResult(false, false);
    return Request(DEVSTATE_NoConnect, false, __LINE__);
  }
  CDev* server = nullptr;
  if (!GetDependentServer(&server) || !server) return ResetOnError("CR4AgTrunk::OnDialComplete");
  auto* media = dynamic_cast<CMediaDev*>(server);
  if (!media) return AGERR(), Err(21, "No Media dependent server found");
  bool connected = false, second = false;
  // The media partner ran the call analysis, so its two result flags are copied to the trunk
  // before they are turned into a state.
  media->GetCPAResult(&connected, &second);
  SetCPAResult(connected, second);
  // NoConnect is the starting value that CallResultToState may replace.
  DEVSTATE next = DEVSTATE_NoConnect;
  CallResultToState(connected, second, &next);
  return Request(next, true, __LINE__);
}

bool CR4AgTrunk::NeedMediaForRemoteDisconnect(bool* need) {
  *need = false;
  bool has = false;
  if (!HasDependentServer(&has)) return false;
  // Without a dependent server the answer is a valid "not needed", not an error.
  if (!has) return true;
  CDev* server = nullptr;
  if (!GetDependentServer(&server)) return false;
  auto* media = dynamic_cast<CR4DxMedia*>(server);
  if (!media) return AGERR(), Err(23, "No Media dependent server found.");
  *need = media->HasDisconnectTones();
  return true;
}

// ---- caller identification ----

// One item of the caller-ID frame into 'text'; 'available' when present.
bool CR4AgTrunk::ReadCallerText(int infoType, char* text, bool* available) {
  unsigned char buffer[kAgCallerIdBuffer] = {};
  text[0] = '\0';
  // The calling number has its own library call, while other items are fetched by their type.
  const int r = infoType == MCLASS_DN ? dx_gtcallid(m_handle, buffer) : dx_gtextcallid(m_handle, infoType, buffer);
  // A missing item is normal, as many calls carry no identification. The text stays empty and the
  // flag is left as it was, so the flags must be cleared beforehand, as CollectCallerId does.
  if (r != 0) return true;
  *available = true;
  int needed = 0;
  // Forces a terminator, so the copy stops inside the buffer even if the library filled it
  // completely.
  buffer[kAgCallerIdBuffer - 1] = 0;
  return OvCopyString(reinterpret_cast<const char*>(buffer), text, kAgCallerTextSize, &needed);
}

// Fetches the number and name first, then the called number if the device is configured for it and
// the frame type can carry it. A false result means a query or a copy failed, not that the caller
// withheld something.
bool CR4AgTrunk::CollectCallerId() {
  ClearCallerIdFlags();
  bool ani = false;
  if (!IsANISupported(&ani)) return false;
  if (ani && (!ReadCallerText(MCLASS_DN, m_ani, &m_aniAvailable) ||
              !ReadCallerText(MCLASS_NAME, m_callerName, &m_callerNameAvailable)))
    return false;
  bool dnisWanted = false;
  if (!GetDevBool(REGID_DNISSupported, &dnisWanted)) return false;
  if (!dnisWanted) return true;
  // The frame type is asked once in the device's life: a single-message
  // frame carries no called number.
  if (!m_frameTypeAsked) {
    // Marked before the query, so a failed query is not repeated on later calls and
    // m_dnisSupported stays false.
    m_frameTypeAsked = true;
    m_dnisSupported = false;
    unsigned char frame[kAgCallerIdBuffer] = {};
    if (dx_gtextcallid(m_handle, CLIDINFO_FRAMETYPE, frame) != 0) AGERR(), Warn(25, "API Warning");
    else m_dnisSupported = frame[0] == CLIDFRAME_MDMF;
  }
  bool dnis = false;
  if (!IsDNISSupported(&dnis)) return false;
  if (!dnis) return true;
  return ReadCallerText(MCLASS_DDN, m_dnis, &m_dnisAvailable);
}

bool CR4AgTrunk::DoIsANISupported(bool* supported) { return *supported = true; }

bool CR4AgTrunk::DoIsANIAvailable(bool* ani, bool* callerName) {
  *ani = m_aniAvailable;
  *callerName = m_callerNameAvailable;
  return true;
}

bool CR4AgTrunk::DoIsDNISSupported(bool* supported) {
  *supported = m_dnisSupported;
  return true;
}

bool CR4AgTrunk::DoIsDNISAvailable(bool* available) {
  *available = m_dnisAvailable;
  return true;
}

namespace {
// An item that is not available yields an empty text with length 0 and still succeeds, so callers
// must look at the length or the availability flag. The size test keeps a zero-sized buffer from
// being written.
bool HandOut(bool available, const char* text, char* buffer, int size, int* length) {
  if (size > 0) buffer[0] = '\0';
  *length = 0;
  return !available || OvCopyString(text, buffer, size, length);
}
}  // namespace

bool CR4AgTrunk::DoGetANI(char* buffer, int size, int* length) {
  return HandOut(m_aniAvailable, m_ani, buffer, size, length);
}

bool CR4AgTrunk::DoGetDNIS(char* buffer, int size, int* length) {
  return HandOut(m_dnisAvailable, m_dnis, buffer, size, length);
}

bool CR4AgTrunk::DoGetCallerName(char* buffer, int size, int* length) {
  return HandOut(m_callerNameAvailable, m_callerName, buffer, size, length);
}
