// The queued commands: each one's script function, arguments and record.
#pragma once
#include "channels.h"

namespace cti {

enum CommandCode : std::int16_t {
  kAddMonitor, kAnswerCall, kAssign, kAssociateData, kCancelCall, kConferenceJoin, kConsultationCall, kDeassign,
  kDeflectCall, kGetAgentStatus, kGetAllAgentsStates, kGetCallForward, kGetChannelInformation, kGetDoNotDisturb,
  kGetMessageWaiting, kGetMonitor, kGetRoutingEnable, kHangupCall, kHoldCall, kMakeCall, kMakePredictiveCall,
  kParkCall, kPickupCall, kReconnectHeld, kRemoveMonitor, kRespondToInactiveCall, kRespondToRouteQuery,
  kRetrieveHeld, kSendDTMF, kSetAgentStatus, kSetCallForward, kSetCallMonitor, kSetDoNotDisturb,
  kSetMessageWaiting, kSetMonitor, kSetRoutingEnable, kSingleStepConference, kSingleStepTransfer, kSnapshot,
  kSwapWithHeld, kTransferCall, kCommandCount
};

// The arguments of a command, one word each: c the channel (or the variable
// of an assignment), n a number or variable, tW a text of at most W-1
// characters, D d b the device descriptor's type, text and option byte.
struct CommandSpec {
  CommandCode code;
  const char* function;
  const char* arguments;
};
extern const CommandSpec kCommands[kCommandCount];

// Fills the record from the script's arguments; false with the reason when
// a text does not fit its field.
bool FillRecord(const CommandSpec& spec, int argc, const char** argv, CommandRecord& r, std::string& why);

}  // namespace cti
