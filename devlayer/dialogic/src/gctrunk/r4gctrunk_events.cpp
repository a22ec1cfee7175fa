// CR4GcTrunk: the events that change the line's or the call's state.
#include <cstring>

#include "gcinternal.h"
#include "r4gctrunk.h"
#include "velim/enum_names.h"

// Moves the trunk's state when the library reports something about the line or the call. The
// substate marks a wait in progress and is looked at beside the state, because the same event
// means different things in each. OnUnblocked and OnSetChanState first ask the library how the
// line really stands, through CheckStillBlocked and CheckLineDown. A disconnect or a block often
// just starts Drop, and the later OnDropCall releases the CRN and picks the next state from what
// the first handler left in the substate. In transfers with a second call, m_dropPending and
// m_dropDone carry the loss of m_consCrn from one event to the next.
bool CR4GcTrunk::CheckStillBlocked(bool* blocked) {
  *blocked = false;
  // Where the line state cannot be asked for, the event is taken at its word: *blocked stays false
  // and the caller goes on.
  if (!m_canGetLineDevState) return true;
  // In these states the query is skipped, so an unblocking that arrives in Opening gets through to
  // the reset OnUnblocked starts.
  switch (GetState()) {
    case DEVSTATE_Opening:
    case DEVSTATE_Resetting:
    case DEVSTATE_GoingAvailable:
    case DEVSTATE_GoingUnavailable:
    case DEVSTATE_Unavailable: return true;
    default: break;
  }
  int state = 0;
  if (gc_GetLinedevState(GetLineDevHandle(), 0, &state) != 0) return GCERR(), ApiErr(179);
  if (state == 0) return true;
  *blocked = true;
  SetSubState(DEVSUBSTATE_None);
  // A line in NetworkDown moves to Blocked. In other states nothing moves, and *blocked alone
  // tells the caller to stop.
  return GetState() != DEVSTATE_NetworkDown || To(DEVSTATE_Blocked, __LINE__);
}

// Checks a channel-state event against the library's own view. A non-zero line state sets *down
// and takes the line to NetworkDown, unless it is Blocked already. Opening and GoingAvailable are
// queried here, although CheckStillBlocked skips them.
bool CR4GcTrunk::CheckLineDown(bool* down) {
  *down = false;
  if (!m_canGetLineDevState) return true;
  switch (GetState()) {
    case DEVSTATE_Resetting:
    case DEVSTATE_Closing:
    case DEVSTATE_GoingUnavailable:
    case DEVSTATE_Unavailable: return true;
    default: break;
  }
  int state = 0;
  if (gc_GetLinedevState(GetLineDevHandle(), 0, &state) != 0) return GCERR(), ApiErr(184);
  // Blocking and UnBlocking keep *down false even when the library gives a non-zero state, so that
  // OnSetChanState can still finish them as Blocked or Idle.
  if (state == 0 || GetState() == DEVSTATE_Blocking || GetState() == DEVSTATE_UnBlocking) return true;
  *down = true;
  if (GetState() == DEVSTATE_Blocked) return true;
  SetSubState(DEVSUBSTATE_None);
  return To(DEVSTATE_NetworkDown, __LINE__);
}

// Completes a drop: the end-of-call data is stored, the CRN is released, and then the substate and
// the state decide where the trunk goes. Transfers are handled first because the dropped call may
// be the consultation call, while m_crn must live on.
bool CR4GcTrunk::OnDropCall(const METAEVENT& meta) {
  if (GetState() == DEVSTATE_Transferring) {
    // With type 1 the dropped call is m_crn and its release ends in Idle. Otherwise it is
    // m_consCrn, and the trunk stays in Transferring with m_dropDone set until OnConnected uses
    // the flag up and returns to Connected.
    if (m_transferApiType == 1) {
      if (Release(m_crn)) return To(DEVSTATE_Idle, __LINE__);
      GCERR(), ApiErr(203);
      return To(DEVSTATE_Connected, __LINE__);
    }
    m_dropPending = false;
    if (Release(m_consCrn)) return m_consCrn = 0, m_dropDone = true, true;
    GCERR(), ApiErr(170);
    return To(DEVSTATE_Connected, __LINE__);
  }
  if (m_crn == 0) return GCERR(), Err(16, "CRN is 0, no call to release");
  // Billing and call information are read through m_crn, so this has to come before the release
  // and the zeroing.
  StoreEndOfCallInfo(meta);
  const bool released = Release(m_crn);
  // The CRN is forgotten even when the release failed, so that no later handler works on it again.
  // The failure is reported and the state change still takes place.
  m_crn = 0;
  if (!released) GCERR(), ApiErr(17);
  switch (GetSubState()) {
    // OnBlocked left this mark while the drop was under way. It outranks the state: without it a
    // blocked line in Idle would stay in Idle.
    case DEVSUBSTATE_R4GcTrunkFailPending:
      SetSubState(DEVSUBSTATE_None);
      return To(DEVSTATE_NetworkDown, __LINE__);
    case DEVSUBSTATE_R4GcRemoteDisconnectWhileRinging:
    case DEVSUBSTATE_R4GcRemoteDisconnectWhileAccepting: SetSubState(DEVSUBSTATE_None); break;
    default: break;
  }
  switch (GetState()) {
    // A disconnect while waiting for DNIS drops the call in Idle with m_overlapExpired set. The
    // drop is now complete, so the flag has done its work.
    case DEVSTATE_Idle: return m_overlapExpired = false, true;
    case DEVSTATE_Aborting:
    case DEVSTATE_InboundRinging:
    case DEVSTATE_Rejecting:
    case DEVSTATE_Disconnecting:
      SetSubState(DEVSUBSTATE_None);
      return To(DEVSTATE_Idle, __LINE__);
    case DEVSTATE_Resetting:
    case DEVSTATE_Closing:
    case DEVSTATE_GoingAvailable:
    case DEVSTATE_Unavailable: return true;
    case DEVSTATE_NetworkDown: return SetSubState(DEVSUBSTATE_None), true;
    default: return BadState();
  }
}

// Brings a freed line back. A call left over from the outage is dropped first. Otherwise pending
// waits are cleared and the line device is reset, or the trunk goes straight to Idle where a reset
// is not supported.
bool CR4GcTrunk::OnUnblocked() {
  bool blocked = false;
  // An IP trunk skips the query. For the other kinds a failed query ends the handling just as a
  // line that is still blocked does.
  if (m_kind != kIp && (!CheckStillBlocked(&blocked) || blocked)) return true;
  // OnBlocked keeps m_crn when it goes to NetworkDown, so the old call can still be dropped here.
  // This pass then starts no reset.
  if (GetState() == DEVSTATE_NetworkDown && m_crn != 0) {
    if (Drop(m_crn)) return true;
    GCERR(), ApiErr(122);
    SetSubState(DEVSUBSTATE_None);
    return To(DEVSTATE_Idle, __LINE__);
  }
  m_crn = 0;
  if (GetSubState() == DEVSUBSTATE_R4GcTrunkFailPending) {
    SetSubState(DEVSUBSTATE_None);
    // The line came back before the block timer ran out. Killing the timer keeps the delayed block
    // from being acted on afterwards.
    if (m_blockTimeout > 0) KillTechTimer(kBlockTimer);
  }
  if (GetSubState() == DEVSUBSTATE_R4GcWaitingDNIS) {
    SetSubState(DEVSUBSTATE_None);
    if (m_dnisOverlapTimeout > 0) KillTechTimer(kOverlapTimer);
    return BadState();
  }
  const DEVSTATE state = GetState();
  // GoingAvailable counts just when the device is already open. NetworkDown goes to the reset as
  // well, but without touching the open timer or the m_unblockReset test; other states need
  // nothing.
  if (state == DEVSTATE_Opening || (state == DEVSTATE_GoingAvailable && m_opened)) {
    // The open's own handler can have seen this unblocking too and started
    // the reset: a second one would complete on whatever call comes next.
    if (m_unblockReset) return true;
    KillTechTimer(kOpenTimer);
    RefreshLineDevice(GetLineDevHandle());
    // Set before the reset is requested, and taken back below when the reset fails to start or is
    // not supported, so that a later unblocking can try again.
    m_unblockReset = true;
  } else if (state != DEVSTATE_NetworkDown) {
    return true;
  }
  if (m_resetSupported) {
    if (gc_ResetLineDev(GetLineDevHandle(), kGcAsync) == 0) return true;
    m_unblockReset = false;
    return GCERR(), ApiErr(18);
  }
  m_unblockReset = false;
  return To(DEVSTATE_Idle, __LINE__);
}

// Ends what a blocked line makes impossible. A wait recorded in the substate is closed in its own
// way first; then the state decides between going to NetworkDown at once and leaving a mark for
// the operation that is still finishing.
bool CR4GcTrunk::OnBlocked() {
  switch (GetSubState()) {
    case DEVSUBSTATE_R4GcWaitingDNIS:
      // Set before Drop, because OnDropCall reads it when the drop completes and goes to
      // NetworkDown instead of staying in Idle.
      SetSubState(DEVSUBSTATE_R4GcTrunkFailPending);
      if (m_dnisOverlapTimeout > 0) KillTechTimer(kOverlapTimer);
      if (Drop(m_crn)) return true;
      GCERR(), ApiErr(19);
      return To(DEVSTATE_NetworkDown, __LINE__);
    case DEVSUBSTATE_R4GcInHoldCall:
    case DEVSUBSTATE_R4GcInRetrieveCall:
      SetSubState(DEVSUBSTATE_None);
      if (!OperationComplete(false)) return false;
      break;
    case DEVSUBSTATE_R4GcWaitingMakeCallPreDelay:
    case DEVSUBSTATE_R4GcWaitingTransferPreDelay:
      // The call or transfer has not been placed yet. Without killing the timer, the end of the
      // delay would come on a blocked line.
      KillTechTimer(kPreDelayTimer);
      SetSubState(DEVSUBSTATE_None);
      return To(DEVSTATE_NetworkDown, __LINE__);
    default:
      // With no block timeout this mark means that a block is already recorded, so a second one
      // just gets a warning.
      if (m_blockTimeout == 0 && GetSubState() == DEVSUBSTATE_R4GcTrunkFailPending)
        return GCERR(), Warn(91, "BLOCKED while in FailPending"), true;
      // A block can be given time to pass. With m_blockTimeout 5 the first pass starts the timer
      // with 5000, sets the mark and returns with the state unchanged. A pass that finds the mark
      // clears it and goes on to the state switch. If the timer cannot be started, the block takes
      // effect at once.
      if (m_blockTimeout > 0) {
        if (GetSubState() == DEVSUBSTATE_R4GcTrunkFailPending) {
          SetSubState(DEVSUBSTATE_None);
        } else if (SetTechTimer(kBlockTimer, static_cast<UINT>(m_blockTimeout * 1000))) {
          return SetSubState(DEVSUBSTATE_R4GcTrunkFailPending);
        }
      }
  }
  switch (GetState()) {
    case DEVSTATE_Opening:
    case DEVSTATE_Idle:
    case DEVSTATE_GoingAvailable:
    case DEVSTATE_Blocked:
    case DEVSTATE_UnBlocking: return To(DEVSTATE_NetworkDown, __LINE__);
    // Something is still finishing in these states, so the block is just noted. If a drop
    // completes next, OnDropCall turns the note into NetworkDown.
    case DEVSTATE_Aborting:
    case DEVSTATE_Resetting:
    case DEVSTATE_Blocking:
    case DEVSTATE_Rejecting:
    case DEVSTATE_Disconnecting: return SetSubState(DEVSUBSTATE_R4GcTrunkFailPending);
    case DEVSTATE_NetworkDown: return GCERR(), Warn(92, "BLOCKED while in NetworkDown"), true;
    case DEVSTATE_Closing:
    case DEVSTATE_GoingUnavailable: return true;
    case DEVSTATE_Unavailable: return GCERR(), Warn(192, "BLOCKED while in Unavailable"), true;
    default:
      // The remaining states are expected to have a call. A missing CRN is worth a warning but
      // does not stop the move to NetworkDown.
      if (m_crn == 0) GCERR(), Warn(93, "BLOCKED in %s state, expecting CRN, but its 0", DevStateToStr(GetState()));
      return To(DEVSTATE_NetworkDown, __LINE__);
  }
}

// Reads a channel-state event as the end of a block request or an outage: Blocking becomes
// Blocked, while UnBlocking and NetworkDown become Idle. When CheckLineDown finds the line down,
// or cannot find out, nothing more is done here.
bool CR4GcTrunk::OnSetChanState() {
  bool down = false;
  if (!CheckLineDown(&down) || down) return true;
  switch (GetSubState()) {
    case DEVSUBSTATE_R4GcTrunkFailPending: return GCERR(), Warn(103, "Ignoring SETCHANSTAT while in FailPending"), true;
    case DEVSUBSTATE_R4GcWaitingDNIS:
      SetSubState(DEVSUBSTATE_None);
      if (m_dnisOverlapTimeout > 0) KillTechTimer(kOverlapTimer);
      return ResetOnBadState("Got SETCHANSTAT while waiting for DNIS");
    case DEVSUBSTATE_R4GcInHoldCall:
    case DEVSUBSTATE_R4GcInRetrieveCall:
      // The hold or retrieve is completed as failed before the state is looked at. With the
      // substate gone, a late acknowledgement gets a warning in OnHoldAck or OnRetrieveAck and
      // completes nothing twice.
      SetSubState(DEVSUBSTATE_None);
      if (!OperationComplete(false)) return false;
      break;
    default: break;
  }
  switch (GetState()) {
    case DEVSTATE_NetworkDown:
    case DEVSTATE_UnBlocking: return To(DEVSTATE_Idle, __LINE__);
    case DEVSTATE_Blocking: return To(DEVSTATE_Blocked, __LINE__);
    default: return true;
  }
}

// Ends the call from the remote side according to how far it had come: an attempt becomes
// NoConnect, a ringing call is dropped, and a connected one becomes RemoteDisconnected.
// End-of-call information is stored first, while the CRN is still there to ask about.
bool CR4GcTrunk::OnDisconnected(const METAEVENT& meta) {
  StoreEndOfCallInfo(meta);
  switch (GetSubState()) {
    case DEVSUBSTATE_R4GcTrunkFailPending: return GCERR(), Warn(100, "Ignoring DISCONNECT while in FailPending"), true;
    case DEVSUBSTATE_R4GcWaitingDNIS:
      SetSubState(DEVSUBSTATE_None);
      if (m_dnisOverlapTimeout > 0) KillTechTimer(kOverlapTimer);
      // Marks the DNIS wait as over while the drop is under way; OnDropCall clears it in Idle.
      m_overlapExpired = true;
      if (!Drop(m_crn)) return GCERR(), ApiErr(24);
      return true;
    case DEVSUBSTATE_R4GcInHoldCall:
      SetSubState(DEVSUBSTATE_None);
      if (!OperationComplete(false)) return false;
      break;
    default: break;
  }
  // The held call went away, not the active one. Its end is kept in m_heldState and the trunk's
  // own state stays as it is.
  if (m_heldCrn != 0 && meta.crn == m_heldCrn) return m_heldState = DEVSTATE_RemoteDisconnected, true;
  switch (GetState()) {
    case DEVSTATE_Idle:
    case DEVSTATE_Aborting:
    case DEVSTATE_Resetting:
    case DEVSTATE_Closing:
    case DEVSTATE_GoingUnavailable:
    case DEVSTATE_Unavailable:
    case DEVSTATE_Blocking:
    case DEVSTATE_Rejecting:
    case DEVSTATE_Disconnecting:
    case DEVSTATE_NoConnect: return true;
    case DEVSTATE_NetworkDown: return Drop(m_crn) || (GCERR(), ApiErr(180));
    case DEVSTATE_Calling:
      SetCPAResult(false, false);
      if (GetSubState() == DEVSUBSTATE_R4GcInMediaDialCPA) {
        // A running media analysis has to be stopped first. The substate records that a disconnect
        // stopped it, and the move to NoConnect is made here just when the abort could not be
        // started.
        SetSubState(DEVSUBSTATE_R4GcCPAAbortingDisconnect);
        if (MediaAbort()) return true;
        SetSubState(DEVSUBSTATE_None);
      }
      return To(DEVSTATE_NoConnect, __LINE__);
    case DEVSTATE_InboundRinging:
      if (m_crn == 0) {
        GCERR(), Warn(101, "DISCONNECTED while Ringing with CRN=0");
        return To(DEVSTATE_Idle, __LINE__);
      }
      // The pending accept is completed as failed before the substate is overwritten. Afterwards
      // OnAccept would treat its event as unexpected and the operation would stay open.
      if (GetSubState() == DEVSUBSTATE_R4GcInAcceptCall) OperationComplete(false);
      SetSubState(DEVSUBSTATE_R4GcRemoteDisconnectWhileRinging);
      if (Drop(m_crn)) return true;
      GCERR(), Warn(102, "DropCall failed when DISCONNECTED while Ringing");
      return To(DEVSTATE_Idle, __LINE__);
    case DEVSTATE_Accepting:
      SetSubState(DEVSUBSTATE_R4GcRemoteDisconnectWhileAccepting);
      // The call passes through Connected on its way to RemoteDisconnected, and the second step is
      // taken just when the first succeeds.
      return To(DEVSTATE_Connected, __LINE__) && To(DEVSTATE_RemoteDisconnected, __LINE__);
    case DEVSTATE_Connected: return To(DEVSTATE_RemoteDisconnected, __LINE__);
    case DEVSTATE_Transferring:
      if (m_transferApiType == 1) {
        if (Drop(m_crn)) return true;
        GCERR(), ApiErr(205);
        Release(m_crn);
        return To(DEVSTATE_Connected, __LINE__);
      }
      if (m_heldCrn != 0) return SetState(DEVSTATE_RemoteDisconnected, false, "R4GcTrunk", __LINE__);
      // The consultation party is gone but the first call remains. Normally OnDropCall releases
      // m_consCrn and clears this flag; if the drop cannot be started, the release is done here
      // and the trunk returns to Connected.
      m_dropPending = true;
      if (Drop(m_consCrn)) return true;
      GCERR(), ApiErr(173);
      Release(m_consCrn);
      m_consCrn = 0;
      return To(DEVSTATE_Connected, __LINE__);
    default: return BadState();
  }
}

// Handles a call attempt that ended without a connection. Calling becomes NoConnect, after
// stopping a running media analysis, and a transfer loses its consultation call in the same way as
// in OnDisconnected.
bool CR4GcTrunk::OnCallStatus() {
  if (GetSubState() == DEVSUBSTATE_R4GcTrunkFailPending) return ResetOnBadState("Got CALLSTATUS while FailPending");
  switch (GetState()) {
    case DEVSTATE_Aborting:
    case DEVSTATE_Resetting:
    case DEVSTATE_Closing:
    case DEVSTATE_GoingUnavailable: return true;
    case DEVSTATE_Calling:
      SetCPAResult(false, false);
      if (GetSubState() == DEVSUBSTATE_R4GcInMediaDialCPA) {
        SetSubState(DEVSUBSTATE_R4GcCPAAbortingOnStatusEvent);
        if (MediaAbort()) return true;
        SetSubState(DEVSUBSTATE_None);
      }
      return To(DEVSTATE_NoConnect, __LINE__);
    case DEVSTATE_Transferring:
      if (m_transferApiType == 1) break;
      m_dropPending = true;
      if (Drop(m_consCrn)) return true;
      GCERR(), ApiErr(172);
      Release(m_consCrn);
      m_consCrn = 0;
      return To(DEVSTATE_Connected, __LINE__);
    default: break;
  }
  return BadState();
}

// Completes the accepting of an incoming call with the move to Connected. An answer during a DNIS
// wait or a pending line failure does not fit the call's progress and goes to ResetOnBadState.
bool CR4GcTrunk::OnAnswered(const METAEVENT& meta) {
  if (GetSubState() == DEVSUBSTATE_R4GcTrunkFailPending) return ResetOnBadState("Got answer while FailPending");
  if (GetSubState() == DEVSUBSTATE_R4GcWaitingDNIS) {
    SetSubState(DEVSUBSTATE_None);
    if (m_dnisOverlapTimeout > 0) KillTechTimer(kOverlapTimer);
    return ResetOnBadState("Got answer while waiting for DNIS");
  }
  switch (GetState()) {
    case DEVSTATE_Resetting:
    case DEVSTATE_Closing:
    case DEVSTATE_GoingUnavailable: return true;
    case DEVSTATE_Accepting:
      // Saved before the move, so the event's data is already queued when the state becomes
      // Connected.
      if (m_queueAnswered) SaveEventBlock(6, meta);
      // The call is answered: the accept timer has nothing left to guard.
      if (m_acceptTimer) KillTechTimer(kAcceptTimer), m_acceptTimer = false;
      return To(DEVSTATE_Connected, __LINE__);
    case DEVSTATE_InboundRinging:
      if (!m_acceptTimer) break;
      m_acceptTimer = false;
      return To(DEVSTATE_Connected, __LINE__) && To(DEVSTATE_RemoteDisconnected, __LINE__);
    default: break;
  }
  return BadState();
}

// Handles the connection of an outgoing call or of a transfer's consultation call. When the call
// is already being torn down, the event just sets the analysis result to not connected.
bool CR4GcTrunk::OnConnected(const METAEVENT& meta) {
  if (GetSubState() == DEVSUBSTATE_R4GcTrunkFailPending) return ResetOnBadState("Got connected while FailPending");
  switch (GetState()) {
    case DEVSTATE_Aborting:
    case DEVSTATE_Resetting:
    case DEVSTATE_Closing:
    case DEVSTATE_GoingUnavailable:
    case DEVSTATE_Disconnecting: return SetCPAResult(false, false), true;
    case DEVSTATE_InboundRinging:
    case DEVSTATE_Connected:
    case DEVSTATE_NoConnect: return true;
    case DEVSTATE_Calling:
      if (m_queueConnected) SaveEventBlock(7, meta);
      // With analysis started on alerting, both the event and the analysis have to say connected.
      // If the analysis was first, the call is Connected now; if the event is first,
      // m_connectedSeen records it and the trunk stays in Calling.
      if (m_cpaStartedOnAlerting) {
        if (m_cpaSaidConnected) return To(DEVSTATE_Connected, __LINE__);
        m_connectedSeen = true;
        return true;
      }
      SetCPAResult(true, false);
      // If the analysis starts, the state stays Calling until it has a result. If not, the event
      // alone is enough.
      return StartMediaDialCpa() || To(DEVSTATE_Connected, __LINE__);
    case DEVSTATE_Transferring:
      if (m_transferApiType == 1) break;
      // The consultation call was already dropped, so there is nothing to join and the first call
      // goes back to Connected. Without the flag the second call is up and both are handed to the
      // library for completion.
      if (m_dropDone) return m_dropDone = false, To(DEVSTATE_Connected, __LINE__);
      if (gc_CompleteTransfer(m_crn, m_consCrn, kGcAsync) != 0) return GCERR(), ApiErr(21);
      return true;
    default: break;
  }
  return BadState();
}

bool CR4GcTrunk::OnAccept() {
  // An accept can arrive after OnDisconnected has closed the operation and changed the substate.
  // It is then reported and ignored.
  if (GetSubState() != DEVSUBSTATE_R4GcInAcceptCall) return GCERR(), Warn(99, "Got unexpected GCEV_ACCEPT"), true;
  if (m_acceptTimer) {
    m_acceptTimer = false;
    To(DEVSTATE_Idle, __LINE__);
  }
  SetSubState(DEVSUBSTATE_None);
  return OperationComplete(true);
}

// Adds the digits that arrived to the called number and either asks for one more or lets the call
// ring.
bool CR4GcTrunk::OnMoreDigits() {
  // A request made by hand uses up its answer here, before the overlap timer or the substate is
  // touched.
  if (m_manualRequest) return m_manualRequest = false, true;
  if (m_dnisOverlapTimeout > 0) KillTechTimer(kOverlapTimer);
  if (GetSubState() == DEVSUBSTATE_R4GcTrunkFailPending)
    return GCERR(), Warn(104, "ACKCALL/MOREDIGITS while in FailPending"), true;
  if (GetSubState() != DEVSUBSTATE_R4GcWaitingDNIS) return ResetOnBadState("R4GcTrunk: Unexpected ACKCALL/MOREDIGITS");
  switch (GetState()) {
    case DEVSTATE_Idle: break;
    case DEVSTATE_Closing:
    case DEVSTATE_GoingUnavailable:
    case DEVSTATE_Unavailable: return true;
    default: return BadState();
  }
  SetSubState(DEVSUBSTATE_None);
  if (m_getAniOnMoreDigits) {
    // Emptied first, so a failed query does not leave the previous call's number behind.
    m_ani[0] = '\0';
    if (gc_GetANI(m_crn, m_ani) < 0) GCERR(), ApiErr(194);
  }
  const size_t have = std::strlen(m_dnis);
  // The new digits go after those already there, as far as the text holds.
  char more[kGcNumberSize] = {};
  const bool got = gc_GetDNIS(m_crn, more) == 0;
  std::snprintf(m_dnis + have, sizeof m_dnis - have, "%s", more);
  // Without an overlap timeout there is a single round, and a failed query ends the collection
  // with the digits at hand.
  if (m_dnisOverlapTimeout == 0 || !got) return To(DEVSTATE_InboundRinging, __LINE__);
  // With m_dnisDigitCount 4 and "12" stored, a new "3" gives length 3 and another digit is
  // requested; a "4" after that gives length 4 and the call rings. A negative count becomes a very
  // large unsigned number, so the length test keeps holding. A request that fails lets the call
  // ring too.
  if (std::strlen(m_dnis) < static_cast<unsigned>(m_dnisDigitCount) && RequestMoreDnis(1)) return true;
  return To(DEVSTATE_InboundRinging, __LINE__);
}

// Stores the event's information if wanted and starts the media analysis. An alerting during a
// running analysis returns at once, so m_cpaStartedOnAlerting is not overwritten by a second
// start.
bool CR4GcTrunk::OnAlerting(const METAEVENT& meta) {
  if (GetSubState() == DEVSUBSTATE_R4GcInMediaDialCPA) return true;
  if (m_storeAlerting) {
    StoreEventInfo(meta);
    if (m_terminateOnAlerting && GetState() == DEVSTATE_Calling) return To(DEVSTATE_Connected, __LINE__);
  }
  m_cpaStartedOnAlerting = StartMediaDialCpa();
  return true;
}

bool CR4GcTrunk::OnProgressing(const METAEVENT& meta) {
  // Where progressing is set to end the attempt, it is treated as a disconnect, which takes
  // Calling to NoConnect.
  if (GetState() == DEVSTATE_Calling && m_terminateOnProgressing) return OnDisconnected(meta);
  return true;
}

// The other side has taken the call over, so the local CRN is released and the trunk goes to Idle.
// A failed release is reported but does not hold the trunk in Transferring.
bool CR4GcTrunk::OnBlindTransfer() {
  if (GetState() != DEVSTATE_Transferring) {
    GCERR(), Err(31, "Got GCEV_BLINDTRANSFER but state is %s, must be %s", DevStateToStr(GetState()),
                 "DEVSTATE_Transferring");
    return BadState();
  }
  if (m_crn == 0) return GCERR(), Err(32, "No Call (CRN is 0) to release after transfer");
  const bool released = Release(m_crn);
  m_crn = 0;
  if (!released) GCERR(), ApiErr(33);
  return To(DEVSTATE_Idle, __LINE__);
}

// The library is ready for the consultation call, which is now dialled. Calling is accepted beside
// Transferring. Both CRNs must exist, and the first call may be the held one.
bool CR4GcTrunk::OnSetupTransfer() {
  if (GetState() != DEVSTATE_Transferring && GetState() != DEVSTATE_Calling) {
    GCERR(), Err(34, "Got GCEV_SETUPTRANSFER but state is %s, must be %s", DevStateToStr(GetState()),
                 "DEVSTATE_Transferring");
    return BadState();
  }
  const long first = m_heldCrn ? m_heldCrn : m_crn;
  if (first == 0 || m_consCrn == 0)
    return GCERR(), Err(35, "No Call (CRN=0x%lx, ConsCRN=0x%lx) to complete transfer", static_cast<unsigned long>(first),
                        static_cast<unsigned long>(m_consCrn));
  if (m_setupTransferPending) return MakeCall();
  char number[kTrunkDialStringSize];
  std::snprintf(number, sizeof number, "%s", GetDialNumber());
  if (gc_MakeCall(GetLineDevHandle(), &m_consCrn, number, MakeCallBlock(), m_cpaCallTimeout, kGcAsync) < 0)
    return GCERR(), ApiErr(36);
  return true;
}

bool CR4GcTrunk::OnCompleteTransfer() {
  if (GetState() != DEVSTATE_Transferring) {
    GCERR(), Err(37, "Got GCEV_COMPLETETRANSFER but state is %s, must be %s", DevStateToStr(GetState()),
                 "DEVSTATE_Transferring");
    return BadState();
  }
  // From here the held call is treated as the first call, so one path releases both. Failed
  // releases are reported, and the three CRNs are zeroed together so that none outlives the
  // transfer.
  if (m_heldCrn) m_crn = m_heldCrn;
  if (m_crn == 0 || m_consCrn == 0)
    return GCERR(), Err(38, "No Call (CRN=0x%lx, ConsCRN=0x%lx) to release on complete transfer",
                        static_cast<unsigned long>(m_crn), static_cast<unsigned long>(m_consCrn));
  if (!Release(m_crn)) GCERR(), ApiErr(39);
  if (!Release(m_consCrn)) GCERR(), ApiErr(40);
  m_crn = m_consCrn = m_heldCrn = 0;
  m_heldState = DEVSTATE_Undefined;
  return To(DEVSTATE_Idle, __LINE__);
}

bool CR4GcTrunk::OnXferFailure(unsigned long type) {
  // The first call is still there after a refused or failed transfer. The event type serves just
  // to name the event in the error below.
  if (GetState() == DEVSTATE_Transferring) return To(DEVSTATE_Connected, __LINE__);
  const char* name = type == GCEV_INVOKE_XFER_REJ    ? "GCEV_INVOKE_XFER_REJ"
                     : type == GCEV_INVOKE_XFER_FAIL ? "GCEV_INVOKE_XFER_FAIL"
                     : type == GCEV_INIT_XFER_REJ    ? "GCEV_INIT_XFER_REJ"
                                                     : "GCEV_INIT_XFER_FAIL";
  GCERR(), Err(198, "Got %s but state is %s, must be %s", name, DevStateToStr(GetState()), "DEVSTATE_Transferring");
  return BadState();
}

bool CR4GcTrunk::OnHoldAck(bool acknowledged) {
  if (GetSubState() != DEVSUBSTATE_R4GcInHoldCall)
    return GCERR(), Warn(164, "Got unexpected HOLDACK/HOLDREJ, SubState is %s", DevSubStateToStr(GetSubState())), true;
  SetSubState(DEVSUBSTATE_None);
  if (acknowledged) {
    if (GetState() != DEVSTATE_Connected) return OperationComplete(false), BadState();
    To(DEVSTATE_RemoteDisconnected, __LINE__);
  }
  // A rejection also completes the operation: the request was answered, and the value handed back
  // is false. The state is left alone in that case.
  return OperationCompleteBool(true, acknowledged);
}

// Counterpart of OnHoldAck for taking a held call back. An acknowledgement is expected in Idle and
// moves the trunk to InboundRinging; in another state the operation is completed as failed before
// BadState.
bool CR4GcTrunk::OnRetrieveAck(bool acknowledged) {
  if (GetSubState() != DEVSUBSTATE_R4GcInRetrieveCall)
    return GCERR(), Warn(165, "Got unexpected RETRIEVEACK/RETRIEVEREJ, SubState is %s", DevSubStateToStr(GetSubState())),
           true;
  SetSubState(DEVSUBSTATE_None);
  if (acknowledged) {
    if (GetState() != DEVSTATE_Idle) return OperationComplete(false), BadState();
    To(DEVSTATE_InboundRinging, __LINE__);
  }
  return OperationCompleteBool(true, acknowledged);
}
