// CR4GcTrunk: placing, answering, rejecting, ending, blocking, parking and
// transferring calls, the numbers of an offered call and the make-call
// event monitor.
#include <cstring>

#include "gcinternal.h"
#include "r4gctrunk.h"
#include "velim/enum_names.h"

namespace {

// Starts the trunk's call operations and checks that each is allowed. The Do methods test the CRN,
// state or substate first, then send an asynchronous Global Call request, so a true result mostly
// means "request accepted" and the outcome arrives later as an event. The call in hand is m_crn; a
// held call waits in m_heldCrn and a consultation call in m_consCrn. Dialing and transfers may
// first wait out a timer, marked by a substate. For an offered call, CollectCallerNumbers either
// rings at once or asks for more digits through RequestMoreDnis.
struct EventBit {
  unsigned long type;
  unsigned bit;
};
constexpr EventBit kMakeCallEvents[] = {
    {GCEV_ALERTING, 1},     {GCEV_PROCEEDING, 2},    {GCEV_PROGRESSING, 4},
    {GCEV_CONNECTED, 8},    {GCEV_TASKFAIL, 16},     {GCEV_CALLSTATUS, 32},
    {GCEV_DISCONNECTED, 64}, {GCEV_DIALING, 128},    {GCEV_REQMOREINFO, 256},
};
// Must equal the GCEV_CONNECTED entry of the table above, since MonitorMakeCallEvent tests the
// seen bits against it.
constexpr unsigned kConnectedBit = 8;

// The length reported counts the terminating zero and is that of the whole number, even when the
// buffer is too small. With "5551234" and size 4 the buffer gets "555" and the length is 8, so a
// caller can pass size 0 to learn the size it needs. An empty number succeeds with length 1.
bool CopyNumber(const char* text, char* buffer, int size, int* length) {
  const int n = static_cast<int>(std::strlen(text));
  *length = n + 1;
  if (size > 0) std::snprintf(buffer, size, "%s", text);
  return true;
}

}  // namespace

// Zero means the event is not one a make-call wait can name, which is how MonitorMakeCallEvent
// passes it on.
unsigned GcMakeCallEventBit(unsigned long type) {
  for (const EventBit& e : kMakeCallEvents)
    if (e.type == type) return e.bit;
  return 0;
}

GC_MAKECALL_BLK* CR4GcTrunk::MakeCallBlock() {
  return m_makeCall.gclib || m_makeCall.cclib ? &m_makeCall : nullptr;
}

bool CR4GcTrunk::Drop(long crn) { return gc_DropCall(crn, kGcNormalClearing, kGcAsync) == 0; }

bool CR4GcTrunk::Release(long crn) {
  return (m_useExFunctions ? gc_ReleaseCallEx(crn, kGcSync) : gc_ReleaseCall(crn)) >= 0;
}

bool CR4GcTrunk::DoCall() {
  // The masks are cleared so that events of an earlier call cannot satisfy a wait on this one.
  m_waitedEvents = m_seenEvents = 0;
  m_endOfCallStored = false;
  if (GetSubState() != DEVSUBSTATE_None)
    return GCERR(), Err(126, "Cannot initiate the call, trunk substate is %s (must be None)",
                        DevSubStateToStr(GetSubState()));
  // The delay goes to the timer unscaled, unlike the accept timeout, which is multiplied by 1000.
  // Below 1 there is no timer and dialing starts here. The substate lets an incoming call find and
  // cancel the waiting dial.
  if (m_makeCallPreDelay >= 1) {
    if (!SetTechTimer(kPreDelayTimer, static_cast<UINT>(m_makeCallPreDelay))) return false;
    return SetSubState(DEVSUBSTATE_R4GcWaitingMakeCallPreDelay);
  }
  return MakeCall();
}

bool CR4GcTrunk::MakeCall() {
  const long line = GetLineDevHandle();
  // With a held call and transfer type 0, dialing takes two passes. The first asks for a
  // consultation CRN and returns with m_setupTransferPending set; the second finds the flag set,
  // takes m_consCrn as the current call and goes on to dial. A failed request clears the flag, so
  // the next attempt starts over.
  if (m_heldCrn != 0 && m_transferApiType == 0) {
    if (!m_setupTransferPending) {
      m_setupTransferPending = true;
      if (gc_SetupTransfer(m_heldCrn, &m_consCrn, kGcAsync) != 0)
        return m_setupTransferPending = false, GCERR(), ApiErr(178);
      return true;
    }
    m_crn = m_consCrn;
    m_setupTransferPending = false;
  }
  // The library parameter is written only when the wanted setting differs from m_libCpaOn. That
  // flag changes only after gc_SetParm succeeds, so a failed write is tried again on the next
  // call.
  if (!m_useDxDialCPA && !m_libCpaUntouched) {
    GC_PARM value{};
    if (IsCPARequested() && !m_libCpaOn) {
      value.intvalue = 1;
      if (gc_SetParm(line, 10, value) != 0) return GCERR(), ApiErr(50);
      m_libCpaOn = true;
    } else if (!IsCPARequested() && m_libCpaOn) {
      if (gc_SetParm(line, 10, value) != 0) return GCERR(), ApiErr(49);
      m_libCpaOn = false;
    }
  }
  m_cpaStartedOnAlerting = m_cpaSaidConnected = m_connectedSeen = false;
  // The library takes a writable string, hence the local copy; a number longer than the buffer is
  // cut to fit.
  char number[kTrunkDialStringSize];
  std::snprintf(number, sizeof number, "%s", GetDialNumber());
  if (gc_MakeCall(line, &m_crn, number, MakeCallBlock(), m_cpaCallTimeout, kGcAsync) < 0) return GCERR(), ApiErr(51);
  return true;
}

bool CR4GcTrunk::DoAccept() {
  if (m_crn == 0) return GCERR(), Err(52, "No call to accept (CRN is 0)");
  if (GetSubState() == DEVSUBSTATE_R4GcRemoteDisconnectWhileRinging)
    return GCERR(), Err(132, "Remote already disconnected, cannot answer");
  if (gc_AnswerCall(m_crn, m_ringsBeforeAnswer, kGcAsync) != 0) return GCERR(), ApiErr(53);
  // The timeout is in seconds and the timer in milliseconds: 5 becomes 5000. Zero or less starts
  // no timer, and m_acceptTimer is set only once the timer runs.
  if (m_acceptTimeout > 0) {
    if (!SetTechTimer(kAcceptTimer, static_cast<UINT>(m_acceptTimeout * 1000))) return false;
    m_acceptTimer = true;
  }
  return true;
}

bool CR4GcTrunk::DoReject() {
  if (m_crn == 0) return GCERR(), Err(54, "No call to reject (CRN is 0)");
  if (GetSubState() == DEVSUBSTATE_R4GcRemoteDisconnectWhileRinging)
    return GCERR(), Err(133, "Remote already disconnected, cannot reject");
  if (gc_DropCall(m_crn, m_dropCause, kGcAsync) != 0) return GCERR(), ApiErr(55);
  return true;
}

bool CR4GcTrunk::DoDisconnect() {
  // While the consultation setup is pending, no drop is sent and the trunk goes idle directly.
  // Clearing the flag makes a later MakeCall request the setup again instead of dialing on
  // m_consCrn.
  if (m_setupTransferPending) {
    m_setupTransferPending = false;
    return To(DEVSTATE_Idle, __LINE__);
  }
  if (m_crn == 0) return GCERR(), Err(56, "No call to disconnect (CRN is 0)");
  if (gc_DropCall(m_crn, m_dropCause, kGcAsync) != 0) return GCERR(), ApiErr(57);
  return true;
}

bool CR4GcTrunk::DoBlock() {
  if (gc_SetChanState(GetLineDevHandle(), GCLS_OUT_OF_SERVICE, kGcAsync) != 0) return GCERR(), ApiErr(58);
  return true;
}

bool CR4GcTrunk::DoUnBlock() {
  if (gc_SetChanState(GetLineDevHandle(), GCLS_INSERVICE, kGcAsync) != 0) return GCERR(), ApiErr(59);
  return true;
}

bool CR4GcTrunk::DoEnableIncomingCalls() {
  if (GetState() != DEVSTATE_Idle)
    return GCERR(), Err(120, "Calls can only be enabled in Idle state, current state is %s", DevStateToStr(GetState()));
  if (GetSubState() != DEVSUBSTATE_None)
    return GCERR(), Err(129, "Cannot enable incoming calls, trunk substate is %s (must be None)",
                        DevSubStateToStr(GetSubState()));
  if (gc_WaitCall(GetLineDevHandle(), nullptr, nullptr, 0, kGcAsync) < 0) return GCERR(), ApiErr(66);
  return true;
}

bool CR4GcTrunk::DoDisableIncomingCalls() {
  // The reset used below makes OnResetLineDev clear the CRNs, so it is allowed only with no call
  // in progress. That handler leaves an Idle trunk in Idle.
  if (GetState() != DEVSTATE_Idle)
    return GCERR(), Err(121, "Calls can only be disabled in Idle state, current state is %s", DevStateToStr(GetState()));
  if (GetSubState() != DEVSUBSTATE_None)
    return GCERR(), Err(127, "Cannot disable incoming calls, trunk substate is %s (must be None)",
                        DevSubStateToStr(GetSubState()));
  if (!m_resetSupported)
    return GCERR(), Err(128, "Cannot disable incoming calls using gc_ResetLineDev, REGID_ResetSupported is False");
  if (gc_ResetLineDev(GetLineDevHandle(), kGcAsync) < 0) return GCERR(), ApiErr(67);
  return true;
}

bool CR4GcTrunk::DoIsANISupported(bool* supported) { return *supported = true; }
bool CR4GcTrunk::DoIsDNISSupported(bool* supported) { return *supported = true; }

// The caller name is reported as absent in every case, in line with DoGetCallerName, which
// refuses.
bool CR4GcTrunk::DoIsANIAvailable(bool* ani, bool* callerName) {
  *ani = m_ani[0] != '\0';
  *callerName = false;
  return true;
}

bool CR4GcTrunk::DoGetANI(char* buffer, int size, int* length) {
  bool supported = false;
  if (!IsANISupported(&supported)) return GCERR(), Err(60, "Check for ANI support failed");
  if (!supported) return GCERR(), Err(61, "ANI not supported/enabled");
  return CopyNumber(m_ani, buffer, size, length);
}

bool CR4GcTrunk::DoIsDNISAvailable(bool* available) {
  bool supported = false;
  if (!IsDNISSupported(&supported)) return GCERR(), Err(64, "Checking for DNIS support failed");
  *available = supported && m_dnis[0] != '\0';
  return true;
}

bool CR4GcTrunk::DoGetDNIS(char* buffer, int size, int* length) {
  // In manual mode CollectCallerNumbers never fills m_dnis, so reading it here is refused.
  if (m_manualOverlapDnis)
    return GCERR(), Err(109, "DNIS collection is set to manual mode, use R4GcManualGetDNIS(527) to get DNIS");
  bool supported = false;
  if (!IsDNISSupported(&supported)) return GCERR(), Err(62, "Check for DNIS support failed");
  if (!supported) return GCERR(), Err(63, "DNIS not supported/enabled");
  return CopyNumber(m_dnis, buffer, size, length);
}

bool CR4GcTrunk::DoGetCallerName(char*, int, int*) { return GCERR(), Err(65, "Function not supported"); }

bool CR4GcTrunk::DoHold() {
  if (m_holdAction != 2)
    return GCERR(), Err(186, "Hold not supported for HoldAction = %s.", HoldActionToStr(m_holdAction));
  if (m_heldCrn != 0)
    return GCERR(), Err(187, "Call 0x%lx (state %s) already on hold.", static_cast<unsigned long>(m_heldCrn),
                        DevStateToStr(m_heldState));
  // Holding sends nothing to the library: the CRN and state are set aside and the trunk becomes
  // Idle, free to place a second call. There is room for one held call, hence the check above.
  m_heldCrn = m_crn;
  m_heldState = GetState();
  m_crn = 0;
  return To(DEVSTATE_Idle, __LINE__);
}

bool CR4GcTrunk::DoRetrieve() {
  if (m_holdAction != 2)
    return GCERR(), Err(177, "Retrieve not supported for HoldAction = %s.", HoldActionToStr(m_holdAction));
  if (m_heldCrn == 0) return GCERR(), Err(188, "No call to be retrieved.");
  m_crn = m_heldCrn;
  m_heldCrn = 0;
  // The saved state is read and cleared before the transitions. The trunk passes through Connected
  // first and then returns to the saved state, unless that was Connected or Undefined.
  const DEVSTATE saved = m_heldState;
  m_heldState = DEVSTATE_Undefined;
  if (!To(DEVSTATE_Connected, __LINE__)) return false;
  return saved == DEVSTATE_Connected || saved == DEVSTATE_Undefined || To(saved, __LINE__);
}

bool CR4GcTrunk::DoTransfer(long second) {
  bool supported = false;
  // The kind of transfer follows from the trunk's condition: a held call makes it consultative,
  // otherwise requested CPA makes it supervised, otherwise it is blind. Each kind has its own
  // support check, made before the state is examined.
  if (m_heldCrn != 0) {
    if (!TransferConsultativeSupported(&supported)) return false;
    if (!supported) return GCERR(), Err(181, "Consultative Transfer not supported (check Profile)");
  } else if (IsCPARequested()) {
    if (!TransferSupervisedSupported(&supported)) return false;
    if (!supported) return GCERR(), Err(182, "Supervised Transfer not supported (check Profile)");
  } else {
    if (!TransferBlindSupported(&supported)) return false;
    if (!supported) return GCERR(), Err(183, "Blind Transfer not supported (check Profile)");
  }
  if (GetState() != DEVSTATE_Connected && GetState() != DEVSTATE_Transferring)
    return GCERR(), Err(45, "Transfer request valid in %s state only, current state is %s\n", "DEVSTATE_Connected",
                        DevStateToStr(GetState()));
  if (m_crn == 0) return GCERR(), Err(46, "No call (CRN is 0) to transfer (but state is connected!)");
  // A second CRN joins two existing calls directly, so neither the held call nor the dial string
  // is used.
  if (second != 0) {
    if (m_transferApiType == 0)
      return GCERR(), Err(209, "Using transfer in this manner is not supported.  Consult the documentation.");
    if (gc_InvokeXfer(m_crn, second, nullptr, nullptr, 0, kGcAsync) != 0) return GCERR(), ApiErr(208);
    return true;
  }
  if (m_heldCrn != 0) {
    int r = m_transferApiType == 0 ? gc_CompleteTransfer(m_heldCrn, m_consCrn, kGcAsync)
                                   : gc_InitXfer(m_heldCrn, nullptr, nullptr, kGcAsync);
    if (r != 0) return GCERR(), ApiErr(185);
    return true;
  }
  // The delay applies only to transfers that dial or set up a new call; the paths above have
  // already returned.
  if (m_makeCallPreDelay >= 1) {
    if (!SetTechTimer(kPreDelayTimer, static_cast<UINT>(m_makeCallPreDelay))) return false;
    return SetSubState(DEVSUBSTATE_R4GcWaitingTransferPreDelay);
  }
  return ExecuteTransfer();
}

bool CR4GcTrunk::ExecuteTransfer() {
  char number[kTrunkDialStringSize];
  std::snprintf(number, sizeof number, "%s", GetDialNumber());
  int r;
  // With type 0 a supervised transfer only sets up the consultation call here and does not use the
  // number; a blind one hands the number over at once. The other API has no supervised form.
  if (m_transferApiType == 0)
    r = IsCPARequested() ? gc_SetupTransfer(m_crn, &m_consCrn, kGcAsync)
                         : gc_BlindTransfer(m_crn, number, MakeCallBlock(), 0, kGcAsync);
  else if (IsCPARequested())
    return GCERR(), Err(200, "Supervised Transfer not implemented using this API.");
  else
    r = gc_InvokeXfer(m_crn, 0, number, MakeCallBlock(), 0, kGcAsync);
  if (r != 0) return GCERR(), ApiErr(47);
  return true;
}

bool CR4GcTrunk::CollectCallerNumbers() {
  bool supported = false;
  if (!IsANISupported(&supported)) return GCERR(), Err(68, "Checking for ANI support failed");
  if (supported) {
    // The number is emptied first and the result of gc_GetANI is ignored, so a failed query does
    // not leave the previous caller's number behind or stop the call.
    m_ani[0] = '\0';
    gc_GetANI(m_crn, m_ani);
  }
  if (!IsDNISSupported(&supported)) return GCERR(), Err(69, "Check for DNIS support failed");
  if (!supported || m_manualOverlapDnis) return To(DEVSTATE_InboundRinging, __LINE__);
  m_dnis[0] = '\0';
  const bool got = gc_GetDNIS(m_crn, m_dnis) == 0;
  const int t = m_dnisOverlapTimeout, n = m_dnisDigitCount;
  const int have = static_cast<int>(std::strlen(m_dnis));
  // The call rings at once when no further digits are to be awaited: the query failed with no
  // overlap timeout, no digits are wanted, or enough are present. With n = 7, seven digits ring
  // here while three go on to ask for more.
  if ((!got && t == 0) || (got && t > 0 && n == 255) || n == 0 || have >= n) return To(DEVSTATE_InboundRinging, __LINE__);
  // An ordinary digit count asks for the remainder: n = 7 with 3 present gives 4. For 254 and 255
  // the request is 1 digit when a timeout is set and 255 when not.
  const int count = (n == 254 || n == 255) ? (t <= 0 ? 255 : 1) : n - have;
  // If the request cannot be made, the call still rings with the digits already received.
  if (!RequestMoreDnis(count)) return To(DEVSTATE_InboundRinging, __LINE__);
  return true;
}

bool CR4GcTrunk::RequestMoreDnis(int count) {
  // Cleared so that OnTaskFail does not take a later failure for that of a manual request.
  m_manualRequest = false;
  GC_CALLACK_BLK ack{};
  ack.type = GCACK_SERVICE_DNIS;
  ack.rfu[1] = count;
  if (gc_CallAck(m_crn, &ack, kGcAsync) < 0) return GCERR(), ApiErr(70);
  SetSubState(DEVSUBSTATE_R4GcWaitingDNIS);
  if (m_dnisOverlapTimeout >= 1) {
    m_overlapExpired = false;
    // Without its timer the wait might never end, so the substate is taken back and the caller
    // rings the call instead.
    if (!SetTechTimer(kOverlapTimer, static_cast<UINT>(m_dnisOverlapTimeout * 1000))) {
      SetSubState(DEVSUBSTATE_None);
      return false;
    }
  }
  return true;
}

// A true result means the event is consumed and never reaches Dispatch. Once GCEV_CONNECTED has
// been seen, later events all go to the normal handlers.
bool CR4GcTrunk::MonitorMakeCallEvent(unsigned long type) {
  if (m_seenEvents & kConnectedBit) return false;
  const unsigned bit = GcMakeCallEventBit(type);
  if (!bit) return false;
  m_seenEvents |= bit;
  if (GetState() == DEVSTATE_Calling) To(DEVSTATE_Connected, __LINE__);
  // Seen events add up and one match ends the wait. If 9 is awaited (alerting or connected),
  // proceeding gives 2 and the wait goes on; connected then gives 10, which shares bit 8, and the
  // wait ends. Timer and substate are cleared before completion, so the trunk no longer counts as
  // waiting when it runs.
  if (GetSubState() == DEVSUBSTATE_R4GcInWaitMakeCallEvent && (m_waitedEvents & m_seenEvents)) {
    KillTechTimer(kMakeCallEventTimer);
    SetSubState(DEVSUBSTATE_None);
    OperationComplete(true);
    return true;
  }
  return GetState() == DEVSTATE_Connected || GetState() == DEVSTATE_Calling;
}
