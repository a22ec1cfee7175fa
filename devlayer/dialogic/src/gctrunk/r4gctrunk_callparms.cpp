// CR4GcTrunk: the parameters that make a request of the current call or
// line: library parameters, billing, hold and retrieve, event masks, call
// information, information elements, frames and messages, and the wait for
// monitored make-call events.
#include <algorithm>
#include <cstring>
#include <exception>

#include "gcinternal.h"
#include "r4gctrunk.h"
#include "velim/enum_names.h"

namespace {

// GetCallInfo copies up to kGcInfoSize (1023) bytes out of a buffer of this size, so it must not
// fall below that.
constexpr int kScratchSize = 1024;
// An element area holds 256 bytes and its first two are the length word, so FillElements relies on
// this limit being at most 254.
constexpr int kMaxElementBytes = GC_MAXLEN_IEDATA;
constexpr int kAllMakeCallEvents = 0xFFFF;

// Call information items by REGID.
struct CallInfoRow {
  REGID id;
  int infoId;
};
constexpr CallInfoRow kCallInfo[] = {
    {REGID_R4GcCallInfoType, CALLINFOTYPE}, {REGID_R4GcCallInfoCategoryDigit, CATEGORY_DIGIT},
    {REGID_R4GcCallInfoConnectType, CONNECT_TYPE}, {REGID_R4GcCallInfoU_IES, U_IES}, {REGID_R4GcCallInfoUUI, UUI},
};

// An id without a row gives 0, which GetCallInfo would pass on to the library as the item to
// fetch. A new call-information parameter therefore needs a row here as well as one in CallParms.
int CallInfoId(REGID id) {
  for (const CallInfoRow& r : kCallInfo)
    if (r.id == id) return r.infoId;
  return 0;
}

}  // namespace

// A REGID may stand here once per slot, as REGID_R4GcSetParm does for integers and for strings.
// The third column is 1 in the rows whose handler reads call.Index() for that id. The rows are
// static because the returned span only refers to them.
std::span<const GcParmRow> CR4GcTrunk::CallParms() {
  static const GcParmRow rows[] = {
      {REGID_R4GcGetNetCRV, kGetInt, 0, &CR4GcTrunk::GetNetCrv},
      {REGID_R4GcGetParm, kGetInt, 1, &CR4GcTrunk::GetLibraryParm},
      {REGID_R4GcSetParm, kSetInt, 1, &CR4GcTrunk::SetLibraryParm},
      {REGID_R4GcSetParm, kSetStr, 1, &CR4GcTrunk::SetLibraryParm},
      {REGID_R4GcSetBillingInfo, kSetInt, 1, &CR4GcTrunk::SetBilling},
      {REGID_R4GcCallingAddress, kSetStr, 0, &CR4GcTrunk::SetCallingAddress},
      {REGID_R4GcEnableMask, kSetInt, 0, &CR4GcTrunk::SetEventMask},
      {REGID_R4GcDisableMask, kSetInt, 0, &CR4GcTrunk::SetEventMask},
      {REGID_ScBusListenSlot, kSetInt, 0, &CR4GcTrunk::ListenToSlot},
      {REGID_R4GcHoldCall, kGetBool, 0, &CR4GcTrunk::HoldCall},
      {REGID_R4GcRetrieveCall, kGetBool, 1, &CR4GcTrunk::RetrieveCall},
      {REGID_R4GcHoldAcknowledge, kSetInt, 0, &CR4GcTrunk::AnswerHold},
      {REGID_R4GcHoldReject, kSetInt, 1, &CR4GcTrunk::AnswerHold},
      {REGID_R4GcRetrieveAcknowledge, kSetInt, 0, &CR4GcTrunk::AnswerHold},
      {REGID_R4GcRetrieveReject, kSetInt, 1, &CR4GcTrunk::AnswerHold},
      {REGID_R4GcAckServiceISDN, kSetInt, 0, &CR4GcTrunk::AckService},
      {REGID_R4GcWaitMakeCallEvent, kSetInt, 1, &CR4GcTrunk::WaitMakeCallEvent},
      {REGID_R4GcClearMakeCallEvent, kSetInt, 0, &CR4GcTrunk::ClearMakeCallEvent},
      {REGID_R4GcCPAConnectionType, kGetInt, 0, &CR4GcTrunk::GetConnectionType},
      {REGID_R4GcCallInfo, kGetBin, 0, &CR4GcTrunk::GetCallInfo},
      {REGID_R4GcCallInfoType, kGetStr, 0, &CR4GcTrunk::GetCallInfo},
      {REGID_R4GcCallInfoCategoryDigit, kGetInt, 0, &CR4GcTrunk::GetCallInfo},
      {REGID_R4GcCallInfoConnectType, kGetInt, 0, &CR4GcTrunk::GetCallInfo},
      {REGID_R4GcCallInfoU_IES, kGetBin, 0, &CR4GcTrunk::GetCallInfo},
      {REGID_R4GcCallInfoUUI, kGetBin, 0, &CR4GcTrunk::GetCallInfo},
      {REGID_R4GcSetIE, kSetBin, 0, &CR4GcTrunk::SendElements},
      {REGID_R4GcSndMsg, kSetBin, 0, &CR4GcTrunk::SendElements},
      {REGID_R4GcSndFrame, kSetBin, 0, &CR4GcTrunk::SendFrame},
  };
  return rows;
}

bool CR4GcTrunk::GetNetCrv(GcParmCall& call) {
  if (m_crn == 0) return GCGSERR(), Err(6, "No call (CRN is 0) to get network CRV");
  if (gc_GetNetCRV(m_crn, call.outInt) != 0) return GCGSERR(), ApiErr(7);
  return true;
}

bool CR4GcTrunk::GetLibraryParm(GcParmCall& call) {
  char scratch[kScratchSize] = {};
  GC_PARM value{};
  // The library answers some parameters through an address, so the value points at writable memory
  // before the call.
  value.paddress = scratch;
  // An exception from the library is turned into a reported error here, so that it does not leave
  // the handler.
  try {
    if (gc_GetParm(GetLineDevHandle(), call.Index(), &value) != 0) return GCGSERR(), ApiErr(1);
  } catch (const std::exception&) {
    return GCGSERR(), Err(2, "Exception thrown by gc_GetParm");
  }
  *call.outInt = value.intvalue;
  return true;
}

bool CR4GcTrunk::SetLibraryParm(GcParmCall& call) {
  // A string parameter arrives with textValue set and an integer one without it. The same test
  // later picks the error codes, 172 and 99 for text, 8 and 9 for a number.
  const bool text = call.textValue != nullptr;
  GC_PARM value{};
  if (text)
    value.paddress = const_cast<char*>(call.textValue);
  else
    value.intvalue = call.intValue;
  try {
    if (gc_SetParm(GetLineDevHandle(), call.Index(), value) != 0) return GCGSERR(), ApiErr(text ? 172 : 8);
  } catch (const std::exception&) {
    return GCGSERR(), Err(text ? 99 : 9, "Exception thrown by gc_SetParm");
  }
  return true;
}

// An ISDN line sets billing asynchronously with the rate kept by the trunk
// until the library answers; other lines set the rate type alone.
bool CR4GcTrunk::SetBilling(GcParmCall& call) {
  if (m_crn == 0) return GCGSERR(), Err(10, "No call (CRN is 0) to set billing for");
  if (m_kind != kIsdn) {
    if (gc_SetBilling(m_crn, call.Index(), nullptr, kGcSync) != 0) return GCGSERR(), ApiErr(59);
    return true;
  }
  // The sub-state admits one asynchronous request at a time, and OnSetBilling recognises its event
  // by it.
  if (GetSubState() != DEVSUBSTATE_None)
    return GCGSERR(), Err(11, "SubState is %s, should be DEVSUBSTATE_None", DevSubStateToStr(GetSubState()));
  if (!SetSubState(DEVSUBSTATE_R4GcInSetBilling)) return GCGSERR(), Err(12, "Cannot set DEVSUBSTATE_R4GcInSetBilling");
  m_billingRate = call.intValue;
  // A refused request brings no event, so the sub-state is put back here; otherwise the trunk
  // would go on refusing later requests.
  if (gc_SetBilling(m_crn, call.Index(), &m_billingRate, kGcAsync) != 0)
    return SetSubState(DEVSUBSTATE_None), GCGSERR(), ApiErr(13);
  // The operation ends in OnSetBilling, when the library's event arrives, and not with the return
  // from here.
  call.completesItself = true;
  return SetAsyncCompletion();
}

// An event that no billing request waits for is reported and consumed, so it cannot complete some
// other operation. The sub-state is cleared before the completion, which leaves the trunk free for
// the next request by then.
bool CR4GcTrunk::OnSetBilling() {
  if (GetSubState() != DEVSUBSTATE_R4GcInSetBilling) return GCERR(), Warn(98, "Got unexpected SETBILLING"), true;
  SetSubState(DEVSUBSTATE_None);
  return OperationComplete(true);
}

bool CR4GcTrunk::SetCallingAddress(GcParmCall& call) {
  if (gc_SetCallingNum(GetLineDevHandle(), const_cast<char*>(call.textValue)) != 0) return GCGSERR(), ApiErr(25);
  return true;
}

// Both mask parameters share this handler; the id decides between action 2 for enabling and 3 for
// disabling, the same pair that AckService uses.
bool CR4GcTrunk::SetEventMask(GcParmCall& call) {
  const bool enable = call.id == REGID_R4GcEnableMask;
  if (gc_SetEvtMsk(GetLineDevHandle(), static_cast<unsigned long>(call.intValue), enable ? 2 : 3) != 0)
    return GCGSERR(), ApiErr(enable ? 48 : 49);
  return true;
}

// Connects the line to one bus time slot, either through the call-control library or, when
// m_useGcListen is off, by finding the network device behind the line and calling dt_listen on it.
bool CR4GcTrunk::ListenToSlot(GcParmCall& call) {
  int32_t slot = call.intValue;
  // The descriptor counts one slot and points at the local variable, so it is good only until this
  // method returns. The gc_Listen request below is synchronous for that reason.
  SC_TSINFO list{1, &slot};
  if (m_useGcListen) {
    if (gc_Listen(GetLineDevHandle(), &list, kGcSync) != 0) return GCGSERR(), ApiErr(19);
    return true;
  }
  int network = -1;
  const long line = GetLineDevHandle();
  const int r = m_useExFunctions ? gc_GetResourceH(line, &network, GC_NETWORKDEVICE) : gc_GetNetworkH(line, &network);
  // The handle started at -1, so a call that reports success without delivering a handle is caught
  // here too.
  if (r != 0 || network < 0) return GCGSERR(), ApiErr(20);
  if (dt_listen(network, &list) != 0) return GCGSERR(), ApiErr(21);
  return true;
}

// Holding needs a current call in the connected state and no other request under way. Success here
// means only that the request was accepted; the network's answer comes later as an event, and
// until then the result stays false.
bool CR4GcTrunk::HoldCall(GcParmCall& call) {
  *call.outBool = false;
  if (m_crn == 0) return GCGSERR(), Err(110, "No call (CRN is 0) to place call on hold");
  if (GetState() != DEVSTATE_Connected)
    return GCGSERR(), Err(112, "State is %s, should be DEVSTATE_Connected to place call on hold", DevStateToStr(GetState()));
  if (GetSubState() != DEVSUBSTATE_None)
    return GCGSERR(), Err(113, "internal error: SubState is %s, should be DEVSUBSTATE_None", DevSubStateToStr(GetSubState()));
  // The sub-state is set before the request goes out, so that an answer arriving at once finds the
  // trunk already waiting for it.
  if (!SetSubState(DEVSUBSTATE_R4GcInHoldCall))
    return GCGSERR(), Err(114, "internal error: Cannot set DEVSUBSTATE_R4GcInHoldCall");
  if (gc_HoldCall(m_crn, kGcAsync) != 0) return SetSubState(DEVSUBSTATE_None), GCGSERR(), ApiErr(115);
  call.completesItself = true;
  return SetAsyncResultBool(call.outBool);
}

bool CR4GcTrunk::RetrieveCall(GcParmCall& call) {
  *call.outBool = false;
  // The held call is named by the caller through the index and not taken from m_crn, because the
  // trunk itself must be idle to take a call back.
  const long held = call.Index();
  if (held == 0) return GCGSERR(), Err(116, "No call (CRN is 0) to retrieve call from hold");
  if (GetState() != DEVSTATE_Idle)
    return GCGSERR(), Err(118, "State is %s, should be DEVSTATE_Idle to retrieve call from hold", DevStateToStr(GetState()));
  if (GetSubState() != DEVSUBSTATE_None)
    return GCGSERR(), Err(119, "internal error: SubState is %s, should be DEVSUBSTATE_None", DevSubStateToStr(GetSubState()));
  if (!SetSubState(DEVSUBSTATE_R4GcInRetrieveCall))
    return GCGSERR(), Err(120, "internal error: Cannot set DEVSUBSTATE_R4GcInRetrieveCall");
  if (gc_RetrieveCall(held, kGcAsync) != 0) return SetSubState(DEVSUBSTATE_None), GCGSERR(), ApiErr(121);
  call.completesItself = true;
  return SetAsyncResultBool(call.outBool);
}

// The answers to the network's hold and retrieve requests.
bool CR4GcTrunk::AnswerHold(GcParmCall& call) {
  // The call is the one given as the parameter's value, not m_crn. The two rejections also take
  // the cause from the index.
  const long crn = call.intValue;
  switch (call.id) {
    case REGID_R4GcHoldAcknowledge: return gc_HoldACK(crn) == 0 || (GCGSERR(), ApiErr(122));
    case REGID_R4GcHoldReject: return gc_HoldRej(crn, call.Index()) == 0 || (GCGSERR(), ApiErr(123));
    case REGID_R4GcRetrieveAcknowledge: return gc_RetrieveAck(crn) == 0 || (GCGSERR(), ApiErr(124));
    // This branch stands for REGID_R4GcRetrieveReject. Another id routed to this handler without a
    // case of its own would end up rejecting a retrieve.
    default: return gc_RetrieveRej(crn, call.Index()) == 0 || (GCGSERR(), ApiErr(125));
  }
}

bool CR4GcTrunk::AckService(GcParmCall& call) {
  int device = static_cast<int>(GetLineDevHandle());
  // On a DM3 line the mask is set on the board device, on other kinds on the line device itself.
  if (m_kind == kDm3 && !BoardHandle(&device)) return false;
  if (gc_SetEvtMsk(device, 128, call.intValue != 0 ? 2 : 3) != 0) return GCGSERR(), ApiErr(22);
  // A value of 0 only switches the event off. That needs no call, which is why the CRN is checked
  // after this point.
  if (call.intValue == 0) return true;
  if (m_crn == 0) return GCGSERR(), Err(23, "No call (CRN is 0) to use gc_CallAck");
  GC_CALLACK_BLK ack{};
  ack.type = GCACK_SERVICE_ISDN;
  ack.rfu[1] = call.intValue;
  if (gc_CallAck(m_crn, &ack, kGcSync) != 0) return GCGSERR(), ApiErr(24);
  return true;
}

// The make-call event bits of an event code: every bit for 0.
unsigned CR4GcTrunk::MakeCallEventBits(int code) {
  if (code == 0) return kAllMakeCallEvents;
  // No bit means that the code is not a monitored event. The error is already reported here, so
  // the callers simply return false on 0.
  const unsigned bits = GcMakeCallEventBit(static_cast<unsigned long>(code));
  if (!bits) GCGSERR(), Err(56, "Unsupported event 0x%x requested", code);
  return bits;
}

// The index names the event to wait for and the value how long. An event already seen succeeds at
// once; otherwise the trunk enters the waiting sub-state under a timer.
bool CR4GcTrunk::WaitMakeCallEvent(GcParmCall& call) {
  if (!m_monitorMakeCall)
    return GCGSERR(), Err(58, "Event monitoring not enabled, set REGID_R4GcMonitorMakeCallEvents to true");
  // Connection ends the sequence of make-call events, so a wait after it would have nothing to
  // wait for.
  if (m_seenEvents & GcMakeCallEventBit(GCEV_CONNECTED))
    return GCGSERR(), Warn(55, "Call already connected, no transition events expected"), false;
  m_waitedEvents = MakeCallEventBits(call.Index());
  if (!m_waitedEvents) return false;
  // The seen bits are left set, so repeated waits for the same event succeed until
  // ClearMakeCallEvent removes them. With code 0 the waited set is 0xFFFF and one earlier event is
  // enough.
  if (m_waitedEvents & m_seenEvents) return m_waitedEvents = 0, true;
  // A value of 0 or less turns the call into a poll: the event has not been seen, so it fails
  // without waiting.
  if (call.intValue <= 0) return m_waitedEvents = 0, false;
  if (!SetSubState(DEVSUBSTATE_R4GcInWaitMakeCallEvent)) return false;
  // The value is scaled by 1000 for the timer, so 5 sets it to 5000.
  if (!SetTechTimer(kMakeCallEventTimer, static_cast<UINT>(call.intValue * 1000)))
    return SetSubState(DEVSUBSTATE_None), GCGSERR(), Err(57, "Can't set EVENT_MONITOR_TIMER");
  call.completesItself = true;
  return SetAsyncCompletion();
}

bool CR4GcTrunk::ClearMakeCallEvent(GcParmCall& call) {
  if (!m_monitorMakeCall)
    return GCGSERR(), Err(54, "Event monitoring not enabled, set REGID_R4GcMonitorMakeCallEvents to true");
  const unsigned bits = MakeCallEventBits(call.intValue);
  if (!bits) return false;
  // Code 0 clears all 16 event bits. Clearing the connected bit also lets WaitMakeCallEvent accept
  // new waits.
  m_seenEvents &= ~bits;
  return true;
}

// Returns what the trunk has stored, 0 if nothing was stored yet, without asking the library.
bool CR4GcTrunk::GetConnectionType(GcParmCall& call) { return *call.outInt = m_cpaConnectionType, true; }

// Call information: the end-of-call copy, or an item the library fetches
// for the current call into a zeroed scratch buffer.
bool CR4GcTrunk::GetCallInfo(GcParmCall& call) {
  if (call.id == REGID_R4GcCallInfo) {
    *call.length = kGcInfoSize;
    // The reported length is the full 1023 whatever the buffer takes: a size of 100 receives 100
    // bytes, and a size of 2000 receives 1023 with the rest left untouched.
    if (call.size > 0) std::memcpy(call.bin, m_callInfo.data(), static_cast<size_t>(std::min(call.size, kGcInfoSize)));
    return call.completesItself = call.size == 0, true;
  }
  const bool single = call.outInt != nullptr;
  if (!single) {
    *call.length = kGcInfoSize;
    // A size of 0 asks only for the length, so it is answered before the CRN check and works
    // without a call.
    if (call.size == 0) return call.completesItself = call.bin != nullptr, true;
  }
  if (m_crn == 0) return GCGSERR(), Err(27, "No call (CRN is 0) to get info from");
  // The copies below take as many bytes as the caller has room for, not as many as the item has.
  // Zeroing makes the bytes beyond the item read as 0.
  char scratch[kScratchSize] = {};
  try {
    if (gc_GetCallInfo(m_crn, CallInfoId(call.id), scratch) != 0) return GCGSERR(), ApiErr(28);
  } catch (const std::exception&) {
    return GCGSERR(), Err(29, "Exception thrown by gc_GetCallInfo");
  }
  // The item is a single byte read as unsigned, so 0xFF gives 255 and not -1.
  if (single) return *call.outInt = static_cast<unsigned char>(scratch[0]), true;
  const int n = std::min(call.size, kGcInfoSize);
  if (call.text) {
    std::memcpy(call.text, scratch, static_cast<size_t>(n));
    // The last byte is given up for the terminator: a size of 10 holds at most 9 characters. Size
    // 0 has returned above, so n - 1 is a valid index.
    call.text[n - 1] = '\0';
    return true;
  }
  std::memcpy(call.bin, scratch, static_cast<size_t>(n));
  return true;
}

// The information elements of a message to the network: a 16-bit length
// and the bytes, in the element area of the protocol.
bool CR4GcTrunk::FillElements(const GcParmCall& call, int unknownCode, int unsupportedCode, int isdnLongCode,
                              int ss7LongCode) {
  // The error codes come from the caller, so that each parameter reports its own. After these two
  // checks ISDN, SS7 and DM3 remain.
  if (m_kind < kOther || m_kind > kIp) return GCGSERR(), Err(unknownCode, "Unknown GC type %d", m_kind);
  if (m_kind == kOther || m_kind == kIp)
    return GCGSERR(), Err(unsupportedCode, "Not supported for current protocol type %d", m_kind);
  // Data that is too long is refused, not cut, because a shortened block could end inside an
  // element.
  if (call.dataLength > kMaxElementBytes)
    return GCGSERR(), Err(m_kind == kSs7 ? ss7LongCode : isdnLongCode,
                          "The source buffer is %d bytes long, must be no more than %d bytes", call.dataLength,
                          kMaxElementBytes);
  auto& area = m_kind == kSs7 ? m_ieArea2 : m_ieArea1;
  // The length counts the data without its own two bytes: 3 bytes of elements give a length of 3
  // and occupy 5 bytes of the area.
  const auto length = static_cast<uint16_t>(call.dataLength);
  std::memcpy(area.data(), &length, sizeof length);
  std::memcpy(area.data() + sizeof length, call.data, length);
  m_ieBlock.gclib = nullptr;
  // The block points into the trunk's own area, so it stays valid after the return, but the next
  // fill for the same kind overwrites it.
  m_ieBlock.cclib = reinterpret_cast<IE_BLK*>(area.data());
  return true;
}

// REGID_R4GcSetIE hands the elements to the line and needs no call, while the other id sends them
// in a message of type m_msgTypeId on the current call.
bool CR4GcTrunk::SendElements(GcParmCall& call) {
  if (call.id == REGID_R4GcSetIE) {
    // FillElements checks only the upper limit, so an empty or negative length must be stopped
    // before it; -1 would become 65535 in the 16-bit length word.
    if (call.dataLength <= 0) return GCGSERR(), Err(32, "The source buffer is empty");
    if (!FillElements(call, 36, 33, 34, 35)) return false;
    if (gc_SetInfoElem(GetLineDevHandle(), &m_ieBlock) != 0) return GCGSERR(), ApiErr(37);
    return true;
  }
  if (m_crn == 0) return GCGSERR(), Err(41, "No Call (CRN is 0), cannot send message");
  if (call.dataLength <= 0) return GCGSERR(), Err(42, "The source buffer is empty");
  // The codes go by position: unknown kind, unsupported kind, too long for ISDN or DM3, too long
  // for SS7.
  if (!FillElements(call, 46, 43, 44, 45)) return false;
  if (gc_SndMsg(GetLineDevHandle(), m_crn, m_msgTypeId, &m_ieBlock) != 0) return GCGSERR(), ApiErr(47);
  return true;
}

// Sends a raw layer 2 frame on the line. It needs no call and does not look at the protocol kind.
// Both length checks come before the conversion to 16 bits and the copy.
bool CR4GcTrunk::SendFrame(GcParmCall& call) {
  if (call.dataLength > kMaxElementBytes)
    return GCGSERR(), Err(38, "The source buffer is %d bytes long, must be no more than %d bytes", call.dataLength,
                          kMaxElementBytes);
  if (call.dataLength <= 0) return GCGSERR(), Err(39, "The source buffer is empty");
  GC_L2_BLK frame{};
  frame.length = static_cast<uint16_t>(call.dataLength);
  std::memcpy(frame.data, call.data, frame.length);
  if (gc_SndFrame(GetLineDevHandle(), &frame) != 0) return GCGSERR(), ApiErr(40);
  return true;
}
