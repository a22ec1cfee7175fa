// CR4GcTrunk: the event dispatcher and the handlers of offered calls, task
// failures, line resets and service responses.
#include <cstring>

#include "gcinternal.h"
#include "r4gctrunk.h"
#include "srlevent.h"
#include "velim/enum_names.h"
#include "velim/multicast.h"

// Turns each Global Call event into a state change, a completed operation or a follow-up request.
// An event is filtered, its result is stored, its CRN usually becomes the current one, and the
// make-call monitor may consume it before Dispatch picks a handler. Handlers generally look at the
// substate first, because it names the operation in progress, and at the state after that. Events
// that do not fit the state end in BadState, which resets the trunk.
bool CR4GcTrunk::DoEventNotify(const CEvent& event) {
  if (dynamic_cast<const CMulticastEvent*>(&event)) return true;
  auto* srl = dynamic_cast<const CSrlEvent*>(&event);
  if (!srl) return GCERR(), Err(15, "Event pointer is NULL");
  // Handlers work on a local copy that lasts only for this call, with its data pointer set to the
  // event's own data.
  METAEVENT meta = srl->Meta;
  meta.evtdatap = const_cast<unsigned char*>(srl->Data);
  // Tested before the result is stored, so an ignored event does not overwrite the result of the
  // last relevant one.
  if (m_ignoreVirtualCalls && m_crn != 0 && meta.crn != m_crn) return true;
  StoreEventResult(meta);
  const DEVSTATE state = GetState();
  // In these three states m_crn is kept. During a transfer, for example, events of the
  // consultation call carry its own CRN, which must not replace the original call.
  if (meta.crn != 0 && state != DEVSTATE_Resetting && state != DEVSTATE_NetworkDown &&
      state != DEVSTATE_Transferring) {
    // A differing CRN is only warned about; the event's CRN is still taken as current below,
    // except for event 0x864, which stops here.
    if (m_crn != 0 && meta.crn != m_crn)
      GCERR(), Warn(88, "Got event 0x%lx for CRN 0x%lx, current CRN 0x%lx", meta.evttype,
                    static_cast<unsigned long>(meta.crn), static_cast<unsigned long>(m_crn));
    if (meta.evttype == 0x864) return true;
    m_crn = meta.crn;
  }
  if (m_monitorMakeCall && MonitorMakeCallEvent(meta.evttype)) return true;
  return Dispatch(meta);
}

void CR4GcTrunk::StoreEventResult(const METAEVENT& meta) {
  // Both texts are emptied first, so a failed lookup leaves no message from an earlier event. The
  // event type is kept even then.
  m_resultText[0] = m_ccResultText[0] = '\0';
  m_lastEventType = meta.evttype;
  // gc_ResultValue takes a pointer it may write through, so it gets a copy of the constant event.
  METAEVENT copy = meta;
  if (gc_ResultValue(&copy, &m_gcResult, &m_ccLibId, &m_ccResult) != 0) {
    GCERR(), Warn(111, "Error %d getting event result", -1);
    return;
  }
  char* text = nullptr;
  if (gc_ResultMsg(0, m_gcResult, &text) == 0 && text) std::snprintf(m_resultText, sizeof m_resultText, "%s", text);
  if (m_ccLibId != 0 && gc_ResultMsg(m_ccLibId, m_ccResult, &text) == 0 && text)
    std::snprintf(m_ccResultText, sizeof m_ccResultText, "%s", text);
}

bool CR4GcTrunk::Dispatch(const METAEVENT& meta) {
  const unsigned long type = meta.evttype;
  switch (type) {
    case GCEV_TASKFAIL: return OnTaskFail();
    case GCEV_ANSWERED: return OnAnswered(meta);
    case GCEV_ACCEPT: return OnAccept();
    case GCEV_DROPCALL: return OnDropCall(meta);
    case GCEV_RESETLINEDEV: return OnResetLineDev();
    case GCEV_SETCHANSTATE: return OnSetChanState();
    case GCEV_MOREDIGITS: return OnMoreDigits();
    case GCEV_ALERTING: return OnAlerting(meta);
    case GCEV_CONNECTED: return OnConnected(meta);
    // When queuing is off the event is accepted and dropped; when on, the result is that of saving
    // it.
    case GCEV_CALLINFO: return !m_queueCallInfo || SaveEventBlock(5, meta);
    case GCEV_SETBILLING: return OnSetBilling();
    case GCEV_FACILITY: return OnFacility(meta);
    case GCEV_NOTIFY: return OnNotify(meta);
    case GCEV_L2FRAME: return OnL2Frame();
    case GCEV_MEDIADETECTED: return OnMediaDetected();
    case GCEV_OFFERED: return OnOfferedFramed(meta);
    case GCEV_DISCONNECTED: return OnDisconnected(meta);
    case GCEV_PROGRESSING: return OnProgressing(meta);
    case GCEV_BLOCKED: return OnBlocked();
    case GCEV_UNBLOCKED: return OnUnblocked();
    case GCEV_CALLSTATUS: return OnCallStatus();
    case GCEV_HOLDACK: return OnHoldAck(true);
    case GCEV_HOLDREJ: return OnHoldAck(false);
    case GCEV_RETRIEVEACK: return OnRetrieveAck(true);
    case GCEV_RETRIEVEREJ: return OnRetrieveAck(false);
    // Unless the trunk is set to ignore it, this event continues digit collection just as
    // GCEV_MOREDIGITS does.
    case GCEV_ACKCALL: return m_ignoreAckCall ? true : OnMoreDigits();
    case GCEV_SETUPTRANSFER: return OnSetupTransfer();
    case GCEV_COMPLETETRANSFER: return OnCompleteTransfer();
    case GCEV_BLINDTRANSFER: return OnBlindTransfer();
    case GCEV_EXTENSION:
    case GCEV_EXTENSIONCMPLT: return OnExtension(meta);
    case GCEV_SETCONFIGDATA_FAIL: return GCERR(), Warn(167, "SETCONFIGDATA failed!"), true;
    case GCEV_SERVICERESP: return OnServiceResp(meta);
    case GCEV_INVOKE_XFER_REJ:
    case GCEV_INVOKE_XFER_FAIL:
    case GCEV_INIT_XFER_REJ:
    case GCEV_INIT_XFER_FAIL: return OnXferFailure(type);
    case GCEV_INVOKE_XFER:
      // The trunk stays in Transferring here; only the arrival of this event in another state is
      // an error.
      if (GetState() == DEVSTATE_Transferring) return true;
      GCERR(), Err(207, "Got GCEV_INVOKE_XFER but state is %s, must be %s", DevStateToStr(GetState()),
                   "DEVSTATE_Transferring");
      return BadState();
    // Events without a handler count as handled, so they do not upset the trunk.
    default: return true;
  }
}

bool CR4GcTrunk::OnOfferedFramed(const METAEVENT& meta) {
  m_endOfCallStored = false;
  // A call offered while the network is down is a new call: its CRN is
  // taken here, since the dispatcher keeps the CRN in that state.
  if (m_crn == 0 && GetState() == DEVSTATE_NetworkDown) m_crn = meta.crn;
  const DEVSUBSTATE sub = GetSubState();
  // An incoming call wins over a dial or transfer still waiting for its delay. The timer is killed
  // so that it cannot start the outgoing call later.
  if (sub == DEVSUBSTATE_R4GcWaitingMakeCallPreDelay || sub == DEVSUBSTATE_R4GcWaitingTransferPreDelay) {
    KillTechTimer(kPreDelayTimer);
    SetSubState(DEVSUBSTATE_None);
  }
  // Set only over None, because OnOffered must still see substates such as FailPending or
  // WaitingDNIS.
  if (GetSubState() == DEVSUBSTATE_None) SetSubState(DEVSUBSTATE_R4GcProcessingIncomingCall);
  bool ok = OnOffered(meta);
  // Only this method's own mark is removed. If CollectCallerNumbers asked for more digits, the
  // substate is now WaitingDNIS and has to stay until they arrive.
  if (GetSubState() == DEVSUBSTATE_R4GcProcessingIncomingCall) SetSubState(DEVSUBSTATE_None);
  return ok;
}

bool CR4GcTrunk::OnOffered(const METAEVENT& meta) {
  // A call offered while incoming calls are disabled is logged and reported as handled, without
  // touching the state.
  if (!IsIncomingCallEnabled()) return GCERR(), Warn(94, "OFFERED while not enabled"), true;
  switch (GetSubState()) {
    case DEVSUBSTATE_R4GcTrunkFailPending: return GCERR(), Warn(95, "Ignoring OFFERED while in FailPending"), true;
    case DEVSUBSTATE_R4GcWaitingDNIS:
      SetSubState(DEVSUBSTATE_None);
      if (m_dnisOverlapTimeout > 0) KillTechTimer(kOverlapTimer);
      return ResetOnBadState("Got OFFERED while waiting for DNIS");
    case DEVSUBSTATE_R4GcInRetrieveCall:
      // The substate is replaced before the pending retrieve is completed as failed, so the
      // retrieve is no longer marked as running and OnOfferedFramed clears the new mark at the
      // end.
      SetSubState(DEVSUBSTATE_R4GcProcessingIncomingCall);
      OperationComplete(false);
      break;
    default: break;
  }
  if (m_crn == 0) return GCERR(), Err(22, "Call Offered with CRN=0");
  switch (GetState()) {
    case DEVSTATE_Resetting: return GCERR(), Warn(96, "Ignoring OFFERED while resetting"), true;
    case DEVSTATE_Closing:
    case DEVSTATE_GoingUnavailable:
    case DEVSTATE_Blocking: return true;
    case DEVSTATE_NetworkDown:
      GCERR(), Warn(97, "OFFERED while in Fail, go ringing");
      // The trunk passes through Idle first, so the call is then treated like one offered on a
      // working line.
      To(DEVSTATE_Idle, __LINE__);
      [[fallthrough]];
    case DEVSTATE_Idle:
    // A call offered while dialing is taken as incoming; the dispatcher has already made its CRN
    // the current one.
    case DEVSTATE_Calling:
      // Signaling data and the event are saved first, because CollectCallerNumbers may move to
      // ringing at once.
      if (m_storeIncomingSigInfo) CollectIncomingSigInfo(meta);
      if (m_queueOffered) SaveEventBlock(4, meta);
      return CollectCallerNumbers();
    default: return BadState();
  }
}

bool CR4GcTrunk::OnTaskFail() {
  // The failure event does not say which request failed, so the order of the tests decides: first
  // substates of running operations, then the two one-time flags, then accept and remote
  // disconnect, and last the state.
  switch (GetSubState()) {
    case DEVSUBSTATE_R4GcTrunkFailPending: return ResetOnBadState("Got TASKFAIL while FailPending");
    case DEVSUBSTATE_R4GcWaitingDNIS:
      SetSubState(DEVSUBSTATE_None);
      if (m_dnisOverlapTimeout > 0) KillTechTimer(kOverlapTimer);
      // Digit collection failed, so the offered call is dropped; the trunk's state is left for the
      // drop event to settle.
      if (gc_DropCall(m_crn, kGcNormalClearing, kGcAsync) != 0) return GCERR(), ApiErr(23);
      return true;
    case DEVSUBSTATE_R4GcInSetBilling:
    case DEVSUBSTATE_R4GcInHoldCall:
    case DEVSUBSTATE_R4GcInRetrieveCall: {
      // Read before the substate is cleared, as the warning code and function name are chosen from
      // it.
      const DEVSUBSTATE sub = GetSubState();
      const int code = sub == DEVSUBSTATE_R4GcInSetBilling ? 114 : sub == DEVSUBSTATE_R4GcInHoldCall ? 162 : 163;
      const char* fn = code == 114 ? "gc_SetBilling" : code == 162 ? "gc_HoldCall" : "gc_RetrieveCall";
      GCERR(), Warn(code, "%s failed to complete, result GC %d, Lib %ld", fn, m_gcResult, m_ccResult);
      SetSubState(DEVSUBSTATE_None);
      return OperationComplete(false);
    }
    case DEVSUBSTATE_R4GcExtensionInProgress:
    case DEVSUBSTATE_R4GcConvenienceExtensionInProgress:
    case DEVSUBSTATE_R4GcReqServiceInProgress:
      EndServiceWait();
      SetSubState(DEVSUBSTATE_None);
      DeleteParmBlock();
      return OperationComplete(false);
    default: break;
  }
  // Each flag absorbs a single failure, left over from a manual digit request or an expired
  // overlap timer, and is cleared so that the next one is treated normally.
  if (m_manualRequest) return m_manualRequest = false, true;
  if (m_overlapExpired) return m_overlapExpired = false, true;
  switch (GetSubState()) {
    case DEVSUBSTATE_R4GcInAcceptCall:
      GCERR(), Warn(115, "gc_AcceptCall failed to complete, result GC %d, Lib %ld", m_gcResult, m_ccResult);
      SetSubState(DEVSUBSTATE_None);
      return OperationComplete(false);
    case DEVSUBSTATE_R4GcRemoteDisconnectWhileAccepting:
    case DEVSUBSTATE_R4GcRemoteDisconnectWhileRinging: return SetSubState(DEVSUBSTATE_None), true;
    default: break;
  }
  switch (GetState()) {
    case DEVSTATE_Closing:
    case DEVSTATE_GoingUnavailable:
    case DEVSTATE_Accepting: return true;
    // A failed dial is an ordinary outcome, so the trunk goes to NoConnect instead of being reset.
    case DEVSTATE_Calling:
      SetCPAResult(false, false);
      return To(DEVSTATE_NoConnect, __LINE__);
    case DEVSTATE_Transferring:
      if (m_transferApiType == 1) {
        GCERR(), ApiErr(204);
        Release(m_crn);
        return To(DEVSTATE_Connected, __LINE__);
      }
      if (m_consultative) return SetState(DEVSTATE_Connected, false, "R4GcTrunk", __LINE__);
      // A failed transfer falls back to the original call. With no consultation call that happens
      // at once; otherwise that call is dropped first and the trunk stays in Transferring
      // meanwhile. A second failure, arriving with m_dropPending set, means the drop itself
      // failed, so the CRN is released and the trunk returns to Connected.
      if (!m_dropPending) {
        if (m_consCrn == 0) return To(DEVSTATE_Connected, __LINE__);
        m_dropPending = true;
        if (gc_DropCall(m_consCrn, kGcNormalClearing, kGcAsync) == 0) return true;
        GCERR(), ApiErr(171);
        Release(m_consCrn);
        return To(DEVSTATE_Connected, __LINE__);
      }
      m_dropPending = false;
      Release(m_consCrn);
      m_consCrn = 0;
      return To(DEVSTATE_Connected, __LINE__);
    default: return BadState();
  }
}

bool CR4GcTrunk::OnResetLineDev() {
  m_unblockReset = m_endOfCallStored = false;
  // The substate is kept because the steps below depend on it after it has been cleared.
  const DEVSUBSTATE sub = GetSubState();
  SetSubState(DEVSUBSTATE_None);
  // A pending trunk failure ends here in NetworkDown, before the CRNs are cleared.
  if (sub == DEVSUBSTATE_R4GcTrunkFailPending) return To(DEVSTATE_NetworkDown, __LINE__);
  // The line reset has ended the calls on the line, so their CRNs must not be used again.
  m_crn = m_consCrn = 0;
  m_consultative = false;
  // Otherwise the overlap timer would expire for a call that no longer exists.
  if (sub == DEVSUBSTATE_R4GcWaitingDNIS && m_dnisOverlapTimeout > 0) KillTechTimer(kOverlapTimer);
  switch (GetState()) {
    case DEVSTATE_Opening:
    case DEVSTATE_Resetting:
    case DEVSTATE_NetworkDown:
    case DEVSTATE_GoingAvailable:
      // The station's D channel is configured by the first of its trunks;
      // a failure is reported and tried again at the next reset.
      if (m_isBri) ConfigureBriDChannel();
      return To(DEVSTATE_Idle, __LINE__);
    // No transition is needed in these states. A reset sent by DoDisableIncomingCalls from Idle
    // ends here.
    case DEVSTATE_Idle:
    case DEVSTATE_Closing:
    case DEVSTATE_GoingUnavailable:
    case DEVSTATE_Unavailable: return true;
    default: return BadState();
  }
}

bool CR4GcTrunk::OnServiceResp(const METAEVENT& meta) {
  // The wait ends before the data is examined, so a faulty answer cannot leave the service
  // substate set.
  EndServiceWait();
  SetSubState(DEVSUBSTATE_None);
  auto* block = static_cast<GC_PARM_BLK*>(meta.extevtdatap);
  // Only a request of this trunk's waits for the answer.
  const bool waiting = InAsyncOperation();
  if (!block) {
    GCERR(), Err(236, "Got ServiceResp event but no parameter block data");
    // With nobody waiting, the result is false and no operation is completed.
    return waiting && OperationComplete(false);
  }
  // Only an answer holding this parameter is stored; anything else fails the waiting request.
  if (!gc_util_find_parm(block, 0x3016, 4)) {
    GCERR(), Warn(225, "Unsupported GCEV_SERVICERESP data");
    return waiting && OperationComplete(false);
  }
  const bool saved = m_ext.SaveInfoBlock(2, static_cast<int>(m_pendingService), block, 0);
  // A waiting request succeeds only if the block was saved, so its caller can count on finding the
  // data.
  return waiting ? OperationComplete(saved) : saved;
}

// The text goes in as an argument, not as the format, so a percent sign in it is harmless.
bool CR4GcTrunk::BadState(const char* text) { return ResetOnBadState("%s", text); }
