// The call-control side of the simulated spans as tests and tools drive it
// (exported by libsimboard.so). Calls themselves are rung and hung up with
// the scenario's Ring and Hangup on the slot's line number.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace simboard {

// Raises (true) or clears the alarm of a time slot ("dtiB1T3") or of every
// slot of a span ("dtiB1"): open line devices get GCEV_BLOCKED or
// GCEV_UNBLOCKED. "" on success, else the reason.
std::string GcBlock(const std::string& device, bool blocked);
// Queues a GlobalCall event on the open line device of 'device' as the
// library would send it (crn 0: the line's current call); false when the
// line device is not open.
bool GcPost(const std::string& device, long type, long crn = 0, const void* ext = nullptr, size_t extSize = 0);
// The call-control state of a slot's line device ("waiting", "offered",
// "connected", ...); "" for an unknown name.
std::string GcState(const std::string& device);

// Message types of the network's record beyond those gc_SndMsg sends
// (vendor/gc.h, SndMsg_...).
enum GcMessageType : int {
  kMsgAlerting = 0x01,
  kMsgCallProceeding = 0x02,
  kMsgSetup = 0x05,
  kMsgConnect = 0x07,
  kMsgHold = 0x24,
  kMsgHoldAck = 0x28,
  kMsgHoldRej = 0x30,
  kMsgRetrieve = 0x31,
  kMsgRetrieveAck = 0x33,
  kMsgRetrieveRej = 0x37,
  kMsgDisconnect = 0x45,
  kMsgRestart = 0x46,
};
// A message a line device sent to the network, with its information elements.
struct GcMessage {
  int type;
  std::vector<uint8_t> elements;
  bool operator==(const GcMessage&) const = default;
};
struct GcBilling {
  int rateType;
  long rate;
  bool operator==(const GcBilling&) const = default;
};
// What the network saw of a slot since the board was reset: the numbers of
// the last call placed, and the messages and billing, oldest first.
struct GcNetworkView {
  std::string called, calling;
  std::vector<uint8_t> callBlock;  // the ISDN call block of that call, when it came with one
  std::vector<GcMessage> messages;
  std::vector<GcBilling> billing;
};
GcNetworkView GcSeen(const std::string& device);
// The network sends information elements to the slot's line device (read by
// gc_GetInfoElem and as the call's U_IES); at most 254 bytes.
std::string GcGiveElements(const std::string& device, const std::vector<uint8_t>& elements);
// Call information of the slot's current call from the network, by item of
// gc_GetCallInfo (CALLINFOTYPE, CATEGORY_DIGIT, CONNECT_TYPE, UUI).
std::string GcGiveCallInfo(const std::string& device, int item, const std::string& value);
// The network asks to hold (false) or retrieve (true) the slot's connected
// call: GCEV_HOLDCALL or GCEV_RETRIEVECALL, answered by gc_HoldACK and the rest.
std::string GcAskHold(const std::string& device, bool retrieve);

}  // namespace simboard
