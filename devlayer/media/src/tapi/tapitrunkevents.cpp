// CTapiTrunk: line messages on the owner thread - replies, call states and
// keypad digits.
#include <algorithm>
#include <initializer_list>

#include "tapibinding.h"
#include "velim/errors.h"
#include "tapievent.h"
#include "tapimedia.h"
#include "tapitrunk.h"

namespace {
// Kept as a macro so that __LINE__ names the line that failed. The comma form "return TAPISTORE(),
// Err(...)" records the place first and then makes the value of Err() the result.
#define TAPISTORE() ErrStore("TapiTrunk", __LINE__)

bool StateIn(DEVSTATE state, std::initializer_list<DEVSTATE> states) {
  for (DEVSTATE s : states)
    if (s == state) return true;
  return false;
}
}  // namespace

// Sorts a line message to its handler by message code. An event of another class fails the cast
// and is reported as an error, not ignored.
bool CTapiTrunk::DoEventNotify(const CEvent& event) {
  const auto* tapi = dynamic_cast<const CTapiEvent*>(&event);
  if (!tapi) return TAPISTORE(), Err(23, "'Internal tech. error' CTapiTrunk::DoEventNotify, pEvent=NULL");
  // A digit monitor that had to wait for a call handle starts on the first event that finds one,
  // whatever its message. The flag is cleared before the attempt, so a failed start is not
  // repeated on the next event.
  if (m_bMonitorPending && m_hCall) {
    m_bMonitorPending = false;
    StartDigitMonitor();
  }
  switch (tapi->Message) {
    case LINE_CALLSTATE: return OnCallState(*tapi);
    case LINE_GENERATE: return TAPISTORE(), Err(21, "'Not implemented'");
    case LINE_MONITORDIGITS: return OnDigit(*tapi);
    case LINE_REPLY: return OnLineReply(*tapi);
    default: return true;
  }
}

// Matches a reply to the request that caused it by the id in Param1, takes that entry out of
// m_Replies and finishes the state change the request began.
bool CTapiTrunk::OnLineReply(const CTapiEvent& event) {
  const auto requestId = static_cast<int32_t>(event.Param1);
  int at = 0;
  while (at < m_nReplies && m_Replies[at].requestId != requestId) ++at;
  // Worked out before the removal, which lowers m_nReplies. For the last of three entries at is 2,
  // and after the removal 2 < 2 would wrongly read as not found.
  const bool found = at < m_nReplies;
  // Copied out now because the move below overwrites this slot.
  const int function = found ? m_Replies[at].function : 0;
  // Entries behind the answered one move up.
  if (found) std::move(m_Replies + at + 1, m_Replies + m_nReplies--, m_Replies + at);
  // An abort that came before the call had a handle drops it now. The
  // flag is cleared so the drop's own reply is not taken for another one.
  if (GetState() == DEVSTATE_Aborting && m_bDropPending && m_hCall) {
    m_bDropPending = false;
    // A drop is asynchronous: a result of zero or more is the request id and a negative one is an
    // error. The id is queued as kReplyDrop, so the later reply ends the abort in the kReplyDrop
    // case below.
    int32_t r = Tapi().drop ? Tapi().drop(m_hCall, nullptr, 0) : kTapiMissing;
    if (r < 0) return TAPISTORE(), Err(18, "'API error' lineDrop");
    return AddReply(r, kReplyDrop);
  }
  // Tested after the abort branch, so during a pending abort even an unmatched reply can trigger
  // the drop.
  if (!found) return TAPISTORE(), Err(19, "'Internal tech. error' CTapiTrunk::OnLineReply, unexpected");
  switch (function) {
    case kReplyDrop:
      DeallocateCall();
      return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
    case kReplyAnswer:
      // An answer counts as connected only if the trunk is still accepting; in another state the
      // reply no longer fits and the trunk is reset.
      if (GetState() == DEVSTATE_Accepting) return SetState(DEVSTATE_Connected, true, __FILE__, __LINE__);
      return ResetOnBadState("LINE_REPLY of lineAnswer");
    case kReplyMakeCall:
      // With call progress analysis requested, the reply just means the call was placed.
      // OnCallState then decides between Connected and NoConnect.
      if (IsCPARequested()) return true;
      return SetState(DEVSTATE_Connected, true, __FILE__, __LINE__);
    default:
      return TAPISTORE(), Err(20, "'Internal tech. error' CTapiTrunk::OnLineReply Func=%d", function);
  }
}

// Translates a call state message into a device state. A case that returns has handled the
// message; a case that breaks out of the switch has met a state it does not fit and ends in
// ResetOnBadState.
bool CTapiTrunk::OnCallState(const CTapiEvent& event) {
  const auto call = static_cast<HCALL>(event.Device);
  // The first message with a new handle makes that call the current one and starts its digit
  // monitor. A different handle while one is held means two calls at once, which resets the trunk.
  if (call != m_hCall) {
    if (m_hCall) return ResetOnBadState("Overlapping call");
    m_hCall = call;
    StartDigitMonitor();
  }
  const DEVSTATE state = GetState();
  const bool cpaCalling = IsCPARequested() && state == DEVSTATE_Calling;
  char name[48];
  switch (event.Param1) {
    case LINECALLSTATE_IDLE:
      // The handle is released in every state, even when the message then turns out to be
      // unexpected, as it is in Connected.
      DeallocateCall();
      // An abort's own drop may end the call before its reply arrives.
      if (StateIn(state, {DEVSTATE_Idle, DEVSTATE_Rejecting, DEVSTATE_Disconnecting, DEVSTATE_NoConnect,
                          DEVSTATE_Transferring, DEVSTATE_Aborting}))
        return true;
      if (state == DEVSTATE_InboundRinging) return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
      break;
    case LINECALLSTATE_OFFERING:
      // A new call can arrive before the old one has finished disconnecting. The trunk passes
      // through Idle first, so the old call is closed before the new one rings.
      if (state == DEVSTATE_Disconnecting)
        return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__) &&
               SetState(DEVSTATE_InboundRinging, true, __FILE__, __LINE__);
      if (state == DEVSTATE_Idle || state == DEVSTATE_Calling)
        return SetState(DEVSTATE_InboundRinging, true, __FILE__, __LINE__);
      break;
    case LINECALLSTATE_BUSY:
    case LINECALLSTATE_SPECIALINFO:
      // Without analysis the reply to the make-call request has the say, so busy and special
      // information tones are accepted without a state change.
      return cpaCalling ? SetState(DEVSTATE_NoConnect, true, __FILE__, __LINE__) : true;
    case LINECALLSTATE_CONNECTED:
      return cpaCalling ? SetState(DEVSTATE_Connected, true, __FILE__, __LINE__) : true;
    case LINECALLSTATE_DISCONNECTED:
      // The same message means two things: a call still being placed never got through, while an
      // established one was ended by the far side.
      if (state == DEVSTATE_Calling) return SetState(DEVSTATE_NoConnect, true, __FILE__, __LINE__);
      if (state == DEVSTATE_Connected || state == DEVSTATE_Transferring)
        return SetState(DEVSTATE_RemoteDisconnected, true, __FILE__, __LINE__);
      if (state == DEVSTATE_Disconnecting) return true;
      break;
    default:
      return true;
  }
  return ResetOnBadState("%s", TapiCallStateName(static_cast<unsigned long>(event.Param1), name, sizeof name));
}

// Sets the pointer to null on failure, also when a dependent server exists but is not a
// CTapiMedia.
bool CTapiTrunk::FindMedia(CTapiMedia** media) {
  CDev* server = nullptr;
  *media = GetDependentServer(&server) ? dynamic_cast<CTapiMedia*>(server) : nullptr;
  if (*media) return true;
  return TAPISTORE(), Err(25, "'Internal tech. error' CTapiTrunk::GetMedia() cannot find Dependent Server.");
}

// Clears the media's digit buffer before monitoring begins, so digits of the new call are not
// wiped. DoEventNotify and OnCallState ignore the result; a failure there does not stop the
// message from being handled.
bool CTapiTrunk::StartDigitMonitor() {
  CTapiMedia* media = nullptr;
  if (!FindMedia(&media)) return false;
  media->ClearDigitBuffer();
  int32_t r = Tapi().monitorDigits ? Tapi().monitorDigits(m_hCall, LINEDIGITMODE_DTMF) : kTapiMissing;
  if (r != 0) return TAPISTORE(), Err(22, "'API error' lineMonitorDigits");
  return true;
}

bool CTapiTrunk::OnDigit(const CTapiEvent& event) {
  // The digit is the low byte of Param1, so 0x35 is posted as '5'.
  return PostDigitToListener(TECHTYPE_TapiMedia, static_cast<unsigned char>(event.Param1 & 0xFF));
}
