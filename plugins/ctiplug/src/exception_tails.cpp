/*
 * Builds the end of an operation's exception line from the command's record, so that the log shows
 * the values the call was made with. One switch maps the command code to a format, taking numbers
 * from n, texts from t, and the channel handle and mode from the caller. Nothing is stored or
 * changed. The indexes must agree with the order in which the record was filled, and each format
 * with its arguments in count and type.
 */
#include "exception_tails.h"

#include "platform/text.h"

namespace cti {

std::string ExceptionTail(CommandCode code, std::int32_t h, const CommandRecord& r, std::int32_t mode) {
  const auto& n = r.n;
  // Gives the plain pointer that %s takes; it points into the record and is used before the
  // function returns.
  auto t = [&](int i) { return r.t[static_cast<std::size_t>(i)].c_str(); };
  using plat::Format;
  switch (code) {
    case kAddMonitor:
      return Format(", MonitorChannel=%d, DeviceDN=%s, DeviceType=%d", h, r.device.text, r.device.type);
    case kAnswerCall:
    case kCancelCall: return Format(", ChanId=%d, callRefID=%d", h, n[0]);
    case kAssociateData: return Format(", callRefId=%d, applicationData=%s", n[0], t(0));
    case kConferenceJoin:
    case kReconnectHeld:
    case kTransferCall: return Format(", ChanId=%d, heldCallRefId=%d, activeCallRefId=%d", h, n[0], n[1]);
    case kConsultationCall:
      return Format(", ChanId=%d, calledNumber=%s, consultType=%d, callRefId=%d, applicationData=%s", h, t(0), n[0],
                    n[1], t(1));
    case kDeflectCall:
      return Format(", ChanId=%d, callRefId=%d, destinationDN=%s applicationData=%s", h, n[0], t(0), t(1));
    // The mode shown is the parameter, not a number of the record.
    case kGetAgentStatus: return Format(", ChanId=%d, agentMode=%d, agentData=%s", h, mode, t(0));
    case kGetCallForward: return Format(", ChanId=%d, forwardDN=%s", h, "");
    case kHangupCall: return Format(", ChanId=%d, callRefId=%d", h, n[0]);
    // Differs from kHangupCall in the spelling CallRefId: reference -7 on handle 1 gives ",
    // ChanId=1, CallRefId=-7".
    case kHoldCall:
    case kRetrieveHeld: return Format(", ChanId=%d, CallRefId=%d", h, n[0]);
    case kMakeCall:
    case kPickupCall: return Format(", ChanId=%d, calledNumber=%s", h, t(0));
    // n[1] does not appear in the line: allocation is n[0] and numberOfRings is n[2].
    case kMakePredictiveCall:
      return Format(", ChanId=%d, calledNumber=%s, allocation=%d, applicationData=%s, numberOfRings=%d", h, t(0), n[0],
                    t(1), n[2]);
    // These two print the handle without a label, as in ", 4".
    case kParkCall:
    case kSetCallMonitor: return Format(", %d", h);
    case kRemoveMonitor: return Format(", ChanId=%d, deviceDN=%s", h, t(0));
    case kRespondToInactiveCall: return Format(", ChanId=%d, callRefId=%d, action=%d", h, n[0], n[1]);
    case kRespondToRouteQuery:
      return Format(", ChanId=%d, routeId=%d, newCalledNumber=%s, applicationData=%s", h, n[0], t(0), t(1));
    case kSendDTMF: return Format(", ChanId=%d, CallRefId=%d, DTMFdigits=%s", h, n[0], t(0));
    case kSetAgentStatus:
      return Format(", ChanId=%d, agentMode=%d, agentData=%s, logicalAgent=%s, agentGroup=%s", h, n[0], t(0), t(1),
                    t(2));
    case kSetCallForward: return Format(", ChanId=%d, forwardMode=%d, forwardDn=%s", h, n[0], t(0));
    case kSetDoNotDisturb: return Format(", ChanId=%d, DNDMode=%d", h, n[0]);
    case kSetMessageWaiting: return Format(", ChanId=%d, messageWaitingMode=%d", h, n[0]);
    case kSetMonitor: return Format(", ChanId=%d, monitorMode=%d", h, n[0]);
    case kSetRoutingEnable: return Format(", ChanId=%d, routingMode=%d", h, n[0]);
    case kSingleStepConference:
      return Format(", ChanId=%d, calledNumber=%s, callRefId=%d, mode=%d, applicationData=%s", h, t(0), n[0], n[1],
                    t(1));
    case kSingleStepTransfer:
      return Format(", ChanId=%d, calledNumber=%s, callRefId=%d, applicationData=%s", h, t(0), n[0], t(1));
    // The active reference is passed but not shown.
    case kSwapWithHeld: return Format(", ChanId=%d, heldCallRefId=%d, activeCallRefId", h, n[0]);
    case kDeassign:
    case kGetAllAgentsStates:
    case kGetChannelInformation:
    case kGetDoNotDisturb:
    case kGetMessageWaiting:
    case kGetMonitor:
    case kGetRoutingEnable:
    case kSnapshot: return Format(", ChanId=%d", h);
    // These have no tail. kCommandCount is no command; with it the switch names every enumerator.
    case kAssign:
    case kCommandCount: break;
  }
  return "";
}

}  // namespace cti
