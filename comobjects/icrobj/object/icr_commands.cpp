// The members of CIcrObj that send commands to the routing service: their
// argument checks, the one command outstanding, the wait for the reply.
#include "icr_object.h"

#include "platform/text.h"

#include <array>
#include <cstdint>
#include <limits>
#include <string>

namespace icr {
namespace {

using Kind = CObjectFramework::MemberKind;

// The readiness of the mailslot thread: with no routing service it gives up
// at once, this bounds a thread that is slow to start.
constexpr DWORD kReadyWaitMs = 5000;
// A routing service that stops answering does not hang the caller for ever.
constexpr DWORD kReplyWaitMs = 30000;
constexpr long kAllBoards = routing::kAllBoards;

// Both ends are inclusive.
struct RangeLimits {
  long low, high;
};

// Time slots and ports travel as signed 16-bit values, the rest as bytes.
RangeLimits LimitsOf(CommandArg::Range r) {
  // A negative slot or port is therefore accepted, down to -32768, while a board or pattern byte
  // must lie in 0 to 255.
  if (r == CommandArg::Slot) return {std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()};
  return {0, std::numeric_limits<std::uint8_t>::max()};
}

// Null for a state without a name here; the caller makes up the text for it, so the result must be
// tested before use.
const char* StateName(long state) {
  switch (state) {
    case DEV_STATE_Undefined: return "Undefined";
    case DEV_STATE_ANY: return "ANY";
    case DEV_STATE_Opening: return "Opening";
    case DEV_STATE_Idle: return "Idle";
    case DEV_STATE_Resetting: return "Resetting";
    case DEV_STATE_Closed: return "Closed";
    default: return nullptr;
  }
}

}  // namespace

// Goes through all arguments even after a misfit, so that one call logs each bad value. It has to
// run before SendCommand, whose casts would silently change a value that does not fit: slot 40000
// would go out as -25536, byte 300 as 44.
bool CIcrObj::CheckArgs(std::span<const CommandArg> args) {
  bool fit = true;
  for (const CommandArg& a : args) {
    const RangeLimits r = LimitsOf(a.range);
    if (a.value >= r.low && a.value <= r.high) continue;
    Log().Print("@E Invalid Argument: %s(%ld) must be in range %ld to %ld\n", a.name, a.value, r.low, r.high);
    fit = false;
  }
  return fit;
}

bool CIcrObj::CheckBoard(long board) {
  const CommandArg arg[] = {{"iBoardIndex", board, CommandArg::Board}};
  return CheckArgs(arg);
}

// Takes its arguments as a span, for members whose list is also what gets checked and sent. They
// call it ahead of CheckArgs, so a refused call still shows its values in the log.
void CIcrObj::TraceCall(const char* name, std::span<const CommandArg> args) {
  std::string line = std::string("@m ") + name;
  for (const CommandArg& a : args) line += plat::Format(" %s=%ld", a.name, a.value);
  Log().PrintEnabled("%s\n", line.c_str());
}

// Packs the arguments behind the board in the order given, without names or separators: the
// caller's list order is the layout of the command. Values must have passed CheckArgs.
bool CIcrObj::SendCommand(routing::Opcode opcode, long board, std::span<const CommandArg> args) {
  routing::RoutingCommand command;
  command.opcode = opcode;
  command.board = static_cast<std::uint8_t>(board);
  // Arguments start at offset 5; a slot takes two bytes and anything else one. For
  // TransmitPatternToH100 the slot lands at 5 and the pattern at 7; the four slots of Route land
  // at 5, 7, 9 and 11.
  std::size_t at = 5;
  for (const CommandArg& a : args) {
    if (a.range == CommandArg::Slot) {
      command.SetInt16(at, static_cast<std::int16_t>(a.value));
      at += 2;
    } else {
      command.SetByte(at++, static_cast<std::uint8_t>(a.value));
    }
  }
  // Nothing is sent until the mailslot is ready, so a failure here leaves no command whose answer
  // could turn up later.
  if (!WaitMailslotReady(kReadyWaitMs)) {
    Log().Print("@E mailslot not open\n");
    return false;
  }
  DWORD error = 0;
  if (SendRoutingCommand(command, &error)) return true;
  Log().Print("@E StartCommand() WriteFile failed: GetLastError=%d\n", static_cast<int>(error));
  return false;
}

// Waits by pumping messages on the calling thread, because the notice that sets the flag is itself
// handled as a message. The flag is taken by reference, as it changes during the wait.
bool CIcrObj::WaitFor(bool& flag) {
  bool timedOut = false;
  PumpMessagesUntil(flag, kReplyWaitMs, &timedOut);
  if (timedOut) Errors().Set(Cse::Timeout, "No answer from the routing service within %lu ms",
                             static_cast<unsigned long>(kReplyWaitMs));
  // The wait can also end with the flag still unset and no time-out; that is a failure too, but
  // one that adds no error here.
  return !timedOut && flag;
}

// What the reader posted before this command is sent (a reply that came
// after its own command gave up waiting) is handled now, so that the wait
// below, which looks only at notices handled in it, does not take that reply
// for this command's answer.
void CIcrObj::HandleQueuedNotices() {
  MSG msg;
  while (PeekMessage(&msg, HiddenWindow(), 0, 0, PM_REMOVE)) DispatchMessage(&msg);
}

// Sends one command and waits for its answer. False covers a busy object, a failed send, a wait
// without an answer and an answer that reports failure; *reply is filled only once an answer came,
// so callers use it only after true.
bool CIcrObj::RunCommand(routing::Opcode opcode, long board, std::span<const CommandArg> args, LastReply* reply) {
  // Messages are dispatched during the wait, so a handler may call another member before this one
  // returns. There is a single replyArrived_ and a single last reply, so a second command could
  // not tell its answer from the first one's.
  if (busy_) {
    Errors().Set(Cse::Busy, "Another operation complete method is already in process.");
    return false;
  }
  // Set ahead of HandleQueuedNotices, which dispatches messages as well and could let another call
  // in.
  busy_ = true;
  HandleQueuedNotices();
  bool ok = SendCommand(opcode, board, args) && WaitFor(replyArrived_);
  // Cleared before the outcome is looked at, so a failed send or wait does not leave later calls
  // refused as busy.
  busy_ = false;
  if (!ok) return false;
  *reply = TakeLastReply();
  // The service answered but refused the command: its number is then an error code, not a result.
  if (reply->success) return true;
  Errors().Set(CSE_XDS, "Error %d during Operation", static_cast<int>(reply->number));
  return false;
}

// Shared path of the members that return no value. The first argument must be the board: it goes
// into the command's own board field, and only the rest become payload, so the list may not be
// empty.
HRESULT CIcrObj::Switching(const char* name, routing::Opcode opcode, std::initializer_list<CommandArg> args) {
  return Member(name, Kind::Method, [&] {
    const std::span<const CommandArg> all(args.begin(), args.size());
    TraceCall(name, all);
    if (!CheckArgs(all)) return;
    LastReply reply;
    if (RunCommand(opcode, all.front().value, all.subspan(1), &reply)) Trace().Result(name);
  });
}

// Shared path of the queries whose answer is one number. *result is written only after success; a
// refused board or a failed command leaves it as it was.
HRESULT CIcrObj::NumberQuery(const char* name, routing::Opcode opcode, long board, LONG* result) {
  return Member(name, Kind::Method, [&] {
    Trace().Method(name, {{"iBoardIndex", board}});
    if (!CheckBoard(board)) return;
    LastReply reply;
    if (!RunCommand(opcode, board, {}, &reply)) return;
    *result = reply.number;
    Trace().Result(name, static_cast<long>(reply.number));
  });
}

// Asks about no particular board; the 0 fills the board field and passes the range check.
HRESULT CIcrObj::GetCount(LONG* result) { return NumberQuery("GetCount", routing::GetCount, 0, result); }
HRESULT CIcrObj::GetScBusBase(LONG board, LONG* result) {
  return NumberQuery("GetScBusBase", routing::GetScBusBase, board, result);
}
HRESULT CIcrObj::GetScBusCount(LONG board, LONG* result) {
  return NumberQuery("GetScBusCount", routing::GetScBusCount, board, result);
}

HRESULT CIcrObj::GetVersion(LONG board, BSTR* result) {
  return Member("GetVersion", Kind::Method, [&] {
    Trace().Method("GetVersion", {{"iBoardIndex", static_cast<long>(board)}});
    if (!CheckBoard(board)) return;
    LastReply reply;
    if (!RunCommand(routing::GetVersion, board, {}, &reply)) return;
    *result = com::BstrFromUtf8(reply.text);
    Trace().Result("GetVersion", reply.text);
  });
}

// Common part of GetState and GetStateName; name is the member shown in the trace. False means
// *state was not set.
bool CIcrObj::BoardState(const VARIANT& board, const char* name, long* state) {
  long index = 0;
  if (!CheckOptionalIntArg(board, 0, &index)) return false;
  Trace().Method(name, {{"iBoardIndex", index}});
  if (!CheckBoard(index)) return false;
  // Board 0, also the fallback for the optional argument, stands for this object's own state. It
  // is answered from state_ without a command, so it works even while another member waits for its
  // reply.
  if (index == 0) {
    *state = state_;
    return true;
  }
  LastReply reply;
  if (!RunCommand(routing::GetState, index, {}, &reply)) return false;
  *state = reply.number;
  return true;
}

HRESULT CIcrObj::GetState(VARIANT board, DEV_STATE* result) {
  return Member("GetState", Kind::Method, [&] {
    long state = 0;
    if (!BoardState(board, "GetState", &state)) return;
    *result = static_cast<DEV_STATE>(state);
    Trace().Result("GetState", state);
  });
}

HRESULT CIcrObj::GetStateName(VARIANT board, BSTR* result) {
  return Member("GetStateName", Kind::Method, [&] {
    long state = 0;
    if (!BoardState(board, "GetStateName", &state)) return;
    const char* known = StateName(state);
    // A number outside the table still gives a usable text: if 42 has no name, the result is
    // "Unknown42".
    const std::string name = known ? known : plat::Format("Unknown%ld", state);
    *result = com::BstrFromUtf8(name);
    // A null string here means the allocation failed, since name is never empty.
    if (!*result) {
      Errors().Set(Cse::OutOfMemory, "The system has run out of memory.");
      return;
    }
    Trace().Result("GetStateName", name);
  });
}

// Does not go through RunCommand: it waits for state changes instead of a reply and does not test
// busy_, so it can be called while another member is still waiting.
HRESULT CIcrObj::Reset(VARIANT board) {
  return Member("Reset", Kind::Method, [&] {
    long index = kAllBoards;
    if (!CheckOptionalIntArg(board, kAllBoards, &index)) return;
    Trace().Method("Reset", {{"iBoardIndex", index}});
    if (!CheckBoard(index)) return;
    if (!SendCommand(routing::Reset, index, {}) || !WaitFor(stateChanged_)) return;
    // A member waiting for its reply is let go before the second wait.
    if (busy_) PostBreakMessage();
    WaitFor(stateChanged_);
    // The second wait's return value is not used; a time-out in it shows up as a pending error,
    // which keeps the success trace from being written.
    if (!Errors().Pending()) Trace().Result("Reset");
  });
}

HRESULT CIcrObj::ListenTo(LONG board, LONG h100Port, LONG mc3RcvSlot) {
  return Switching("ListenTo", routing::ListenTo,
                   {{"iBoardIndex", board, CommandArg::Board},
                    {"h100_port", h100Port, CommandArg::Slot},
                    {"mc3_rcv_timeslot", mc3RcvSlot, CommandArg::Slot}});
}

// The list follows the order of the command's payload, not that of the parameters: h100Port comes
// last in the signature but first after the board. Reordering it to match the signature would send
// slots in each other's place.
HRESULT CIcrObj::Route(LONG board, LONG mc3XmtSlot, LONG h100RcvSlot, LONG mc3RcvSlot, LONG h100Port) {
  return Switching("Route", routing::Route,
                   {{"iBoardIndex", board, CommandArg::Board},
                    {"h100_port", h100Port, CommandArg::Slot},
                    {"h100_rcv_timeslot", h100RcvSlot, CommandArg::Slot},
                    {"mc3_xmt_timeslot", mc3XmtSlot, CommandArg::Slot},
                    {"mc3_rcv_timeslot", mc3RcvSlot, CommandArg::Slot}});
}

// The pattern is a single byte, so 256 is refused rather than cut to 0.
HRESULT CIcrObj::TransmitPatternToH100(LONG board, LONG h100XmtSlot, LONG pattern) {
  return Switching("TransmitPatternToH100", routing::TransmitPatternToH100,
                   {{"iBoardIndex", board, CommandArg::Board},
                    {"h100_xmt_timeslot", h100XmtSlot, CommandArg::Slot},
                    {"pattern", pattern, CommandArg::Byte}});
}

HRESULT CIcrObj::TransmitPatternToMC3(LONG board, LONG mc3XmtSlot, LONG pattern) {
  return Switching("TransmitPatternToMC3", routing::TransmitPatternToMC3,
                   {{"iBoardIndex", board, CommandArg::Board},
                    {"mc3_xmt_timeslot", mc3XmtSlot, CommandArg::Slot},
                    {"pattern", pattern, CommandArg::Byte}});
}

HRESULT CIcrObj::TransmitTo(LONG board, LONG mc3XmtSlot, LONG h100RcvSlot) {
  return Switching("TransmitTo", routing::TransmitTo,
                   {{"iBoardIndex", board, CommandArg::Board},
                    {"mc3_xmt_timeslot", mc3XmtSlot, CommandArg::Slot},
                    {"h100_rcv_timeslot", h100RcvSlot, CommandArg::Slot}});
}

HRESULT CIcrObj::UnListen(LONG board, LONG h100Port) {
  return Switching("UnListen", routing::UnListen,
                   {{"iBoardIndex", board, CommandArg::Board}, {"h100_port", h100Port, CommandArg::Slot}});
}

HRESULT CIcrObj::UnTransmit(LONG board, LONG mc3XmtSlot) {
  return Switching("UnTransmit", routing::UnTransmit,
                   {{"iBoardIndex", board, CommandArg::Board}, {"mc3_xmt_timeslot", mc3XmtSlot, CommandArg::Slot}});
}

HRESULT CIcrObj::SetCTClockMode(LONG board, LONG mode, LONG subMode, VARIANT arg1, VARIANT arg2, VARIANT arg3,
                                LONG* result) {
  return Member("SetCTClockMode", Kind::Method, [&] {
    // Optional arguments fall back to 0 and are sent all the same, so the payload is five bytes in
    // each call: mode at 5, submode at 6 and the extras at 7 to 9.
    std::array<long, 3> extra{};
    if (!CheckOptionalIntArg(arg1, 0, &extra[0]) || !CheckOptionalIntArg(arg2, 0, &extra[1]) ||
        !CheckOptionalIntArg(arg3, 0, &extra[2]))
      return;
    const CommandArg args[] = {
        {"iBoardIndex", board, CommandArg::Board}, {"iMode", mode, CommandArg::Byte},
        {"iSubMode", subMode, CommandArg::Byte},   {"Arg1", extra[0], CommandArg::Byte},
        {"Arg2", extra[1], CommandArg::Byte},      {"Arg3", extra[2], CommandArg::Byte}};
    TraceCall("SetCTClockMode", args);
    if (!CheckArgs(args)) return;
    LastReply reply;
    // The board is skipped in the payload because it travels in the command's board field.
    if (!RunCommand(routing::SetCTClockMode, board, std::span<const CommandArg>(args).subspan(1), &reply)) return;
    // The service answers a clock-mode change with its result code.
    *result = reply.number;
    Trace().Result("SetCTClockMode", static_cast<long>(reply.number));
  });
}

}  // namespace icr
