// Call information of a GlobalCall line device: the information elements
// and messages it exchanges with the network, its calling number, billing,
// and the hold and retrieve requests the network makes. What the line sends
// is kept in the network's record of the slot, which tests read back.
#include <algorithm>
#include <cstring>

#include "board/board.h"
#include "gc/gc_export.h"
#include "gc/gc_line.h"
#include "sim/gc_scenario.h"
#include "vendor/isdn.h"

namespace simboard {
namespace {

using namespace gclib;

constexpr int64_t kBillingMs = 20;
constexpr size_t kMaxCallingNumber = 32;
constexpr unsigned char kProgressElement = 0x1E;
constexpr unsigned char kCauseElement = 0x08;

// Messages the application may send with gc_SndMsg.
constexpr int kSendable[] = {SndMsg_Information, SndMsg_Notify, SndMsg_Facility, SndMsg_Progress,
                             SndMsg_UserInformation, SndMsg_Congestion, SndMsg_Status, SndMsg_StatusEnquiry};

// A two-byte element: its id, length 2, the coding standard and the value.
std::vector<uint8_t> CodedElement(unsigned char id, int value) {
  // Setting the top bit of the last byte leaves seven bits for the value, so callers check for 1
  // to 0x7F first. Progress indicator 8 becomes 1E 02 80 88, and cause 16 becomes 08 02 80 90.
  return {id, 2, 0x80, static_cast<uint8_t>(0x80 | (value & 0x7F))};
}

// Does not check the size against the block. GiveElements and GiveCallInfo refuse anything longer
// than GC_MAXLEN_IEDATA before it is stored.
void PutBlock(const std::vector<uint8_t>& bytes, IE_BLK* out) {
  out->length = static_cast<uint16_t>(bytes.size());
  // An empty vector may have a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!bytes.empty()) std::memcpy(out->data, bytes.data(), bytes.size());
}

// Copies the terminator too, so the caller's buffer must hold one byte more than the text. Its
// size is not known here.
void PutText(const std::string& text, void* out) { std::memcpy(out, text.c_str(), text.size() + 1); }

}  // namespace

// Elements stored by SetInfoElem go in front of the message's own and are then cleared, so they
// travel with one message only, whichever is sent next.
void GcLine::Sent(int type, std::vector<uint8_t> elements) {
  elements.insert(elements.begin(), data_.elementsOut.begin(), data_.elementsOut.end());
  data_.elementsOut.clear();
  seen_.messages.push_back({type, std::move(elements)});
}

void GcLine::Offering(const CallInfo& call) {
  data_.origination = call.ani;
  data_.destination = dnisReady_;
  data_.name = call.name;
}

// Records an outgoing call for the tests and for GetCallInfo; a null number counts as empty. The
// call block and the stored elements are used up here, so the next call starts without them.
void GcLine::Placing(const char* number) {
  data_.destination = seen_.called = number ? number : "";
  data_.origination = seen_.calling = callingNumber_;
  seen_.callBlock = std::move(callBlock_);
  // A moved-from vector has no guaranteed content, so it is emptied explicitly.
  callBlock_.clear();
  Sent(kMsgSetup);
}

// Takes a copy, so the caller's block need not outlive this call. A null block gives an empty
// range and so drops a block set earlier.
void GcLine::UseCallBlock(const void* block) {
  const auto* bytes = static_cast<const uint8_t*>(block);
  callBlock_.assign(bytes, bytes + (block ? sizeof(MAKECALL_BLK) : 0));
}

// Replaces elements still waiting rather than adding to them. An empty block is refused and leaves
// the waiting ones in place.
int GcLine::SetInfoElem(const IE_BLK& block) {
  if (block.length == 0) return kErrBadParm;
  data_.elementsOut.assign(block.data, block.data + block.length);
  return 0;
}

int GcLine::GetInfoElem(IE_BLK* out) const {
  PutBlock(data_.elementsIn, out);
  return 0;
}

// Needs a call, and a type from kSendable. Without a block the message still carries what
// SetInfoElem left waiting, since Sent adds it.
int GcLine::SendMessage(int type, const IE_BLK* block) {
  if (call_ == Call::None) return kErrBadCrn;
  if (std::find(std::begin(kSendable), std::end(kSendable), type) == std::end(kSendable)) return kErrBadParm;
  Sent(type, block ? std::vector<uint8_t>(block->data, block->data + block->length) : std::vector<uint8_t>());
  return 0;
}

int GcLine::SetCallingNum(const char* number) {
  // The span of allowed characters equals the length only if no other character occurs. An empty
  // string passes and clears the calling number.
  if (!number || std::strlen(number) > kMaxCallingNumber ||
      std::strspn(number, "0123456789*#") != std::strlen(number))
    return kErrBadParm;
  callingNumber_ = number;
  return 0;
}

// Progress can be reported only before the call is answered.
int GcLine::CallProgress(int indicator) {
  if (indicator < 1 || indicator > 0x7F) return kErrBadParm;
  if (call_ != Call::Offered && call_ != Call::Accepted) return -1;
  Sent(SndMsg_Progress, CodedElement(kProgressElement, indicator));
  return 0;
}

// The item decides what 'out' must point to: a text buffer for the addresses, name and call info
// type, a single byte for category and connect type, an IE_BLK for the user-user and raw elements.
int GcLine::GetCallInfo(int item, void* out) const {
  auto given = data_.items.find(item);
  switch (item) {
    case ORIGINATION_ADDRESS: return PutText(data_.origination, out), 0;
    case DESTINATION_ADDRESS: return PutText(data_.destination, out), 0;
    case CALLNAME: return PutText(data_.name, out), 0;
    case CALLINFOTYPE: return given == data_.items.end() ? kErrNoInfo : (PutText(given->second, out), 0);
    case CATEGORY_DIGIT:
    case CONNECT_TYPE:
      // The emptiness test must precede reading the first character below.
      if (given == data_.items.end() || given->second.empty()) return kErrNoInfo;
      *static_cast<uint8_t*>(out) = static_cast<uint8_t>(given->second[0]);
      return 0;
    case UUI:
    case U_IES: return SigInfo(item, out);
    default: return kErrUnsupported;
  }
}

// U_IES succeeds even when no elements were given, with length 0, while UUI without a value
// reports kErrNoInfo.
int GcLine::SigInfo(int item, void* out) const {
  if (item == U_IES) return PutBlock(data_.elementsIn, static_cast<IE_BLK*>(out)), 0;
  if (item != UUI) return kErrUnsupported;
  auto given = data_.items.find(UUI);
  if (given == data_.items.end()) return kErrNoInfo;
  PutBlock(std::vector<uint8_t>(given->second.begin(), given->second.end()), static_cast<IE_BLK*>(out));
  return 0;
}

// The rate is recorded at once in both modes; only an asynchronous request also gets
// GCEV_SETBILLING, after kBillingMs.
int GcLine::SetBilling(int rateType, long rate, bool async) {
  if (call_ != Call::Offered && call_ != Call::Accepted && call_ != Call::Answered) return -1;
  seen_.billing.push_back({rateType, rate});
  if (async) After(kBillingMs, GCEV_SETBILLING);
  return 0;
}

// Keeps the low 15 bits of the call reference: 0x18005 gives 5.
int GcLine::NetworkCrv() const { return static_cast<int>(crn_ & 0x7FFF); }

int GcLine::AnswerHold(bool retrieve, bool accept, int cause) {
  using Hold = GcCallData::Hold;
  // An answer is valid only while the matching request is open, so a second answer to the same
  // request fails.
  if (data_.hold != (retrieve ? Hold::RetrieveAsked : Hold::Asked)) return -1;
  // The cause matters only for a rejection. It is checked before the state changes, so a bad one
  // leaves the request open to be answered again.
  if (!accept && (cause < 1 || cause > 0x7F)) return kErrBadParm;
  if (retrieve)
    data_.hold = accept ? Hold::None : Hold::Held;
  else
    data_.hold = accept ? Hold::Held : Hold::None;
  // A rejected retrieve with cause 16 leaves the call held and sends kMsgRetrieveRej with 08 02 80
  // 90; an accepted one sends kMsgRetrieveAck with no elements of its own.
  const int type = retrieve ? (accept ? kMsgRetrieveAck : kMsgRetrieveRej) : (accept ? kMsgHoldAck : kMsgHoldRej);
  Sent(type, accept ? std::vector<uint8_t>() : CodedElement(kCauseElement, cause));
  return 0;
}

std::string GcLine::GiveElements(std::vector<uint8_t> elements) {
  if (handle_ < 0) return name_ + " is not open";
  if (elements.size() > static_cast<size_t>(GC_MAXLEN_IEDATA)) return "more than an element block holds";
  data_.elementsIn = std::move(elements);
  return {};
}

// Unlike GiveElements, which needs only an open device, this needs a call. A second value for the
// same item replaces the first.
std::string GcLine::GiveCallInfo(int item, std::string value) {
  if (call_ == Call::None) return name_ + " has no call";
  if (value.size() > static_cast<size_t>(GC_MAXLEN_IEDATA)) return "more than an element block holds";
  data_.items[item] = std::move(value);
  return {};
}

// Moves the hold state to the asked form and posts the event; AnswerHold completes the change.
// While a request is open, neither kind can be made again.
std::string GcLine::AskHold(bool retrieve) {
  using Hold = GcCallData::Hold;
  if (!Present()) return name_ + " has no connected call (" + StateName() + ")";
  if (data_.hold != (retrieve ? Hold::Held : Hold::None)) return name_ + (retrieve ? " is not held" : " is held already");
  data_.hold = retrieve ? Hold::RetrieveAsked : Hold::Asked;
  Post(retrieve ? GCEV_RETRIEVECALL : GCEV_HOLDCALL);
  return {};
}

// The scenario side.

GcNetworkView GcSeen(const std::string& device) {
  // The lock is held from the lookup until the returned view has been built, so the line cannot
  // change in between.
  BoardLock lock(Board::Mutex());
  GcLine* line = GcLineByName(device);
  return line ? line->Seen() : GcNetworkView{};
}

std::string GcGiveElements(const std::string& device, const std::vector<uint8_t>& elements) {
  BoardLock lock(Board::Mutex());
  GcLine* line = GcLineByName(device);
  return line ? line->GiveElements(elements) : "no time slot " + device;
}

std::string GcGiveCallInfo(const std::string& device, int item, const std::string& value) {
  BoardLock lock(Board::Mutex());
  GcLine* line = GcLineByName(device);
  return line ? line->GiveCallInfo(item, value) : "no time slot " + device;
}

std::string GcAskHold(const std::string& device, bool retrieve) {
  BoardLock lock(Board::Mutex());
  GcLine* line = GcLineByName(device);
  return line ? line->AskHold(retrieve) : "no time slot " + device;
}

}  // namespace simboard
