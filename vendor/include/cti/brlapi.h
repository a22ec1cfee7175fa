// The CTI middleware client library as its callers see it: the operations
// with their parameters, the blocks it fills and their field offsets. The
// library is loaded by name ("brlapi32.dll"); each operation is exported
// under the name in kBrlOperations beside the ordinal it is known by.
#pragma once
#include <cstdint>

namespace brl {

// Results have to be compared with this value; a plain test for nonzero would not tell success
// from an error code.
constexpr std::int32_t kSuccess = 1;

// Descriptor of a device to assign or monitor, passed by address.
struct DeviceDescriptor {
  std::int16_t type;       // 200 plain, 201 routing point, 202 monitored device
  std::uint8_t marker;     // always 0x70
  std::uint8_t option;
  char text[128];          // the device number
};
// 2 + 1 + 1 + 128 bytes leave no padding. The library reads this layout through a pointer, so a
// changed member must fail here at compile time.
static_assert(sizeof(DeviceDescriptor) == 132);
// Goes into the marker member of each descriptor.
constexpr std::uint8_t kDescriptorMarker = 0x70;
// Values for the type member of DeviceDescriptor.
constexpr std::int16_t kTypePlain = 200, kTypeRouting = 201, kTypeMonitored = 202;

// Kinds of block fields.
enum FieldKind { kNumber, kText, kText32, kTimeStamp };
// Where a field starts, in bytes from the start of its block, and how to read it. The length
// follows from the kind: neighbouring offsets leave 4 bytes for a number, 32 for kText32 (1676 to
// 1708) and 20 for a time stamp (1708 to 1728).
struct Field {
  int offset;
  FieldKind kind;
};

// The event block and its fields by selector.
constexpr int kEventBlockSize = 2888;
// The index is the selector, 0 to 41, so the entries must keep their places even though the
// offsets are not in ascending order: selector 1 is at offset 20, selector 2 at 4 and selector 37
// at 8. The last listed field ends at 1732, well inside the 2888 bytes, but a caller must still
// provide the whole block.
constexpr Field kEventFields[] = {
    {0, kNumber},     {20, kNumber},   {4, kNumber},    {24, kNumber},   {28, kNumber},   {32, kNumber},
    {36, kNumber},    {44, kNumber},   {52, kNumber},   {56, kNumber},   {64, kText},     {192, kNumber},
    {196, kNumber},   {200, kNumber},  {204, kNumber},  {212, kText},    {340, kNumber},  {344, kNumber},
    {348, kNumber},   {352, kNumber},  {360, kText},    {488, kNumber},  {492, kNumber},  {1548, kText},
    {648, kText},     {776, kText},    {904, kNumber},  {908, kText},    {1036, kText},   {1164, kText},
    {1292, kText},    {1420, kText},   {496, kNumber},  {500, kNumber},  {508, kText},    {636, kNumber},
    {640, kNumber},   {8, kNumber},    {48, kNumber},   {1676, kText32}, {1708, kTimeStamp}, {1728, kNumber},
};
// The route-query block and its fields by selector.
constexpr int kRouteQueryBlockSize = 740;
// Indexed by selector, 0 to 18, like the event table but with its own offsets. Selector 15 is at
// 588 and selector 16 at 460, so sorting the entries would break the lookup. The last number
// starts at 736 and ends at 740, the size of the block.
constexpr Field kRouteQueryFields[] = {
    {0, kNumber},   {4, kNumber},   {8, kNumber},   {28, kNumber},  {32, kText},    {164, kNumber}, {168, kNumber},
    {172, kNumber}, {176, kText},   {308, kNumber}, {312, kNumber}, {316, kNumber}, {320, kText},   {452, kNumber},
    {456, kNumber}, {588, kText},   {460, kText},   {716, kTimeStamp}, {736, kNumber},
};

// What the simulated switch writes where (the selector in brackets).
namespace event {
// These offsets repeat entries of kEventFields, with the selector as the index there; change one
// only together with the other. For example kDevice is 64, which is kEventFields[10].offset.
constexpr int kType = 0;          // [0] one of the event types below
constexpr int kCallRef = 4;       // [2]
// Lies right behind kCallRef in the block although its selector is far from that one's.
constexpr int kOtherRef = 8;      // [37] the other call of a transfer or conference
constexpr int kCause = 20;        // [1]
constexpr int kDevice = 64;       // [10] the device the event is about
constexpr int kCalling = 212;     // [15]
constexpr int kCalled = 360;      // [20]
// Text up to offset 776, where kDigits starts, so 128 bytes.
constexpr int kAppData = 648;     // [24]
constexpr int kDigits = 776;      // [25]
// Takes the 20 bytes up to kSequence and is the only time stamp in the event table.
constexpr int kTime = 1708;       // [40]
constexpr int kSequence = 1728;   // [41]
}  // namespace event
namespace route {
// Offsets into the route-query block, matching kRouteQueryFields. They are not interchangeable
// with the event offsets of the same names: kCalling is 32 here and 212 there, so the namespace
// has to fit the block in hand.
constexpr int kRouteId = 0;       // [0]
constexpr int kCallRef = 4;       // [1]
constexpr int kCalling = 32;      // [4]
constexpr int kCalled = 176;      // [8]
constexpr int kAppData = 320;     // [12]
// The time stamp ends at 736, where the last number of the block starts.
constexpr int kTime = 716;        // [17]
}  // namespace route
// Values of the number at event::kType. They are stored in the block as they stand, so existing
// ones must not be renumbered; 1 to 11 run without a gap and the scripted event stands apart at
// 99.
enum EventType {
  kEvOriginated = 1,
  kEvDelivered = 2,
  kEvEstablished = 3,
  kEvCleared = 4,
  kEvHeld = 5,
  kEvRetrieved = 6,
  kEvTransferred = 7,
  kEvConferenced = 8,
  kEvDigits = 9,
  kEvAgentState = 10,
  kEvDiverted = 11,
  kEvScripted = 99,
};

// Channel information block.
constexpr int kChannelInfoSize = 184;
// Five numbers of 4 bytes, ending at 20, where the text begins.
constexpr int kInfoNumbersLow[] = {0, 4, 8, 12, 16};
// The text has the 128 bytes between the two groups of numbers, 20 to 148.
constexpr int kInfoText = 20;
// Nine more numbers; the last starts at 180 and ends at 184, which is kChannelInfoSize.
constexpr int kInfoNumbersHigh[] = {148, 152, 156, 160, 164, 168, 172, 176, 180};

// Agent block: a count, then entries of 424 bytes.
struct AgentGroup {
  // With the number below, a group takes 36 bytes.
  char text[32];
  std::int32_t number;
};
// Has room for eight groups, whether or not they are all in use, so that every entry has the same
// size and can be found by its index.
struct AgentEntry {
  char id[128];
  std::int32_t number;
  std::int32_t groups;
  AgentGroup group[8];
};
// 128 + 4 + 4 for the leading members and 8 * 36 = 288 for the groups give 424.
static_assert(sizeof(AgentEntry) == 424);
// Fixes the size of AgentBlock, which GetAllAgentsStates receives as a bare pointer with no size
// beside it.
constexpr int kMaxAgents = 64;
// The entries follow the count directly, so entry i starts at 4 + 424 * i. The whole block is 4 +
// 64 * 424 = 27140 bytes, which is worth remembering before placing one on a small stack.
struct AgentBlock {
  // At most kMaxAgents entries fit, so a loop over entry must stay below both numbers.
  std::int32_t count;
  AgentEntry entry[kMaxAgents];
};

// Two numbers of 4 bytes, so an array of these is a plain run of 8-byte pairs. Snapshot takes a
// pointer to the first and a separate pointer for the count.
struct SnapshotItem {
  std::int32_t first, second;   // call reference, call state
};
// An array of this many items takes 512 * 8 = 4096 bytes.
constexpr int kMaxSnapshotItems = 512;

}  // namespace brl

// The operations, by ordinal. Every one returns 1 on success or an error
// code whose text ErrorText gives.
#define BRL_OPERATIONS(X)                                                                                          \
  X(9, AnswerCall, (std::int32_t h, std::int32_t ref))                                                             \
  X(10, Assign, (std::int32_t * h, const brl::DeviceDescriptor* d, const char* server, const char* logical,       \
                 const char* network, const char* text8, const char* text9))                                      \
  X(11, CancelCall, (std::int32_t h, std::int32_t ref))                                                            \
  X(12, ConferenceJoin, (std::int32_t h, std::int32_t held, std::int32_t active, std::int32_t * newRef))         \
  X(13, ConsultationCall, (std::int32_t h, const char* called, std::int32_t type, std::int32_t ref,              \
                           const char* appData, std::int32_t* newRef))                                           \
  X(14, Deassign, (std::int32_t h))                                                                                \
  X(15, DeflectCall, (std::int32_t h, std::int32_t ref, const char* dest, const char* appData))                   \
  X(16, GetAgentStatus, (std::int32_t h, std::int32_t * mode, const char* agentData))                             \
  X(17, GetCallForward, (std::int32_t h, std::int32_t * mode, char* dest128))                                     \
  X(18, GetChannelInformation, (std::int32_t h, void* info184))                                                   \
  X(19, GetDoNotDisturb, (std::int32_t h, std::int32_t * mode))                                                   \
  X(20, GetEvent, (std::int32_t h, void* block, std::int32_t reserved))                                           \
  X(21, GetMessageWaiting, (std::int32_t h, std::int32_t * mode, const char* text))                               \
  X(22, GetMonitor, (std::int32_t h, std::int32_t * mode))                                                        \
  X(23, GetRouteQuery, (std::int32_t h, void* block, std::int32_t reserved))                                      \
  X(24, HangupCall, (std::int32_t h, std::int32_t ref))                                                            \
  X(25, MakeCall, (std::int32_t h, const char* called, const char* appData, std::int32_t* newRef))               \
  X(26, MakePredictiveCall, (std::int32_t h, const char* called, std::int32_t allocation, const char* appData,   \
                             std::int32_t* newRef, std::int32_t rings))                                          \
  X(27, PickupCall, (std::int32_t h, std::int32_t number, const char* called))                                    \
  X(28, ReconnectHeld, (std::int32_t h, std::int32_t held, std::int32_t active))                                  \
  X(29, RespondToInactiveCall, (std::int32_t h, std::int32_t ref, std::int32_t action))                           \
  X(30, RespondToRouteQuery, (std::int32_t h, std::int32_t routeId, const char* newCalled, const char* appData))  \
  X(32, RetrieveHeld, (std::int32_t h, std::int32_t ref))                                                          \
  X(33, SetAgentStatus, (std::int32_t h, std::int32_t mode, const char* agentData, const char* logicalAgent,     \
                         const char* agentGroup))                                                                 \
  X(34, SetCallForward, (std::int32_t h, std::int32_t mode, const char* dest))                                    \
  X(35, SetDoNotDisturb, (std::int32_t h, std::int32_t mode))                                                     \
  X(36, SetMessageWaiting, (std::int32_t h, std::int32_t mode, const char* text))                                 \
  X(37, SetMonitor, (std::int32_t h, std::int32_t mode))                                                          \
  X(39, SwapWithHeld, (std::int32_t h, std::int32_t held, std::int32_t active))                                   \
  X(40, TransferCall, (std::int32_t h, std::int32_t held, std::int32_t active, std::int32_t * newRef))           \
  X(42, HoldCall, (std::int32_t h, std::int32_t ref))                                                              \
  X(43, AssociateData, (std::int32_t h, std::int32_t ref, const char* appData))                                   \
  X(44, AddMonitor, (std::int32_t h, const brl::DeviceDescriptor* d))                                              \
  X(45, RemoveMonitor, (std::int32_t h, const char* device, std::int32_t number))                                 \
  X(46, Snapshot, (std::int32_t h, brl::SnapshotItem * items, std::int32_t * count))                              \
  X(47, SendDTMF, (std::int32_t h, std::int32_t ref, const char* digits))                                         \
  X(48, SingleStepTransfer, (std::int32_t h, const char* called, std::int32_t ref, const char* appData,          \
                             std::int32_t* newRef))                                                              \
  X(49, SetRoutingEnable, (std::int32_t h, std::int32_t mode))                                                    \
  X(50, GetRoutingEnable, (std::int32_t h, std::int32_t * mode))                                                  \
  X(57, SingleStepConference, (std::int32_t h, const char* called, std::int32_t ref, std::int32_t mode,          \
                               const char* appData, std::int32_t* newRef))                                       \
  X(61, ParkCall, (std::int32_t h, std::int32_t ref, const char* text1, const char* text2))                       \
  X(62, SetCallMonitor, (std::int32_t h, std::int32_t a, std::int32_t b))                                         \
  X(88, GetAllAgentsStates, (std::int32_t h, const char* text, brl::AgentBlock* block))

// Exported names are "brl" and the operation's name; ordinal 41 is
// brlErrorText (code -> text owned by the library).
#define BRL_DECLARE(ordinal, name, params) extern "C" std::int32_t brl##name params;
namespace brl {
using ErrorTextFn = const char* (*)(std::int32_t code);
}
