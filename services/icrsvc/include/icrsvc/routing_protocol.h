// The routing service's mailslot protocol. The switching object registers
// its own mailslot with the service's registrar and sends commands there;
// the service writes replies, board state changes and ring events to the
// most recently registered mailslot. Messages are told apart by their size;
// integers are little-endian.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace routing {

constexpr char kRegistrar[] = "\\\\.\\mailslot\\IcrSvcRegistrar";
constexpr char kClientSlotFormat[] = "\\\\.\\mailslot\\IcrObj%d";

constexpr std::size_t kRegistrationSize = 24, kCommandSize = 13, kReplySize = 11, kStateChangeSize = 9,
                      kRingEventSize = 3;

// The board numbers the service keeps state for; kAllBoards with Reset.
constexpr int kBoards = 31;
constexpr std::uint8_t kAllBoards = 255;

enum Opcode : std::int32_t {
  GetCount, GetState, Reset, GetScBusBase, GetScBusCount, GetVersion, ListenTo, Route, TransmitPatternToH100,
  TransmitPatternToMC3, TransmitTo, UnListen, UnTransmit, SetCTClockMode, kOpcodes
};

constexpr std::array<std::string_view, kOpcodes> kOpcodeNames = {
    "GetCount", "GetState", "Reset", "GetScBusBase", "GetScBusCount", "GetVersion", "ListenTo", "Route",
    "TransmitPatternToH100", "TransmitPatternToMC3", "TransmitTo", "UnListen", "UnTransmit", "SetCTClockMode"};

enum BoardState : std::int32_t { Undefined = 0, Any = 1, Opening = 2, Idle = 3, Resetting = 5, Closed = 9 };
enum ValueKind : std::int32_t { Number = 0, Text = 1 };
constexpr std::size_t kReplyTextChars = 5;

// Client to registrar: the client mailslot's name, zero-ended.
struct RoutingRegistration {
  char name[kRegistrationSize];
};

// Client to registrar: an opcode, a board and its parameters (bytes 5-12).
struct RoutingCommand {
  std::int32_t opcode = 0;
  std::uint8_t board = 0;
  std::array<std::uint8_t, 8> params{};

  std::array<std::uint8_t, kCommandSize> Bytes() const {
    std::array<std::uint8_t, kCommandSize> b{};
    std::memcpy(b.data(), &opcode, 4);
    b[4] = board;
    std::memcpy(b.data() + 5, params.data(), params.size());
    return b;
  }
  static RoutingCommand From(const std::uint8_t* b) {
    RoutingCommand c;
    std::memcpy(&c.opcode, b, 4);
    c.board = b[4];
    std::memcpy(c.params.data(), b + 5, c.params.size());
    return c;
  }
  // Parameter at byte 'at' of the message (5 to 12).
  std::int16_t Int16(std::size_t at) const {
    std::int16_t v;
    std::memcpy(&v, params.data() + (at - 5), 2);
    return v;
  }
  std::uint8_t Byte(std::size_t at) const { return params[at - 5]; }
  void SetInt16(std::size_t at, std::int16_t v) { std::memcpy(params.data() + (at - 5), &v, 2); }
  void SetByte(std::size_t at, std::uint8_t v) { params[at - 5] = v; }
};

// Service to client: {board, result, kind, value}.
struct RoutingReply {
  std::uint8_t board = 0;
  bool success = false;
  ValueKind kind = Number;
  std::int32_t number = 0;
  std::array<char, kReplyTextChars> text{};

  std::array<std::uint8_t, kReplySize> Bytes() const {
    std::array<std::uint8_t, kReplySize> b{};
    b[0] = board;
    b[1] = success ? 1 : 0;
    std::int32_t k = kind;
    std::memcpy(b.data() + 2, &k, 4);
    if (kind == Text) std::memcpy(b.data() + 6, text.data(), text.size());
    else std::memcpy(b.data() + 6, &number, 4);
    return b;
  }
  static RoutingReply From(const std::uint8_t* b) {
    RoutingReply r;
    r.board = b[0];
    r.success = b[1] != 0;
    std::int32_t k;
    std::memcpy(&k, b + 2, 4);
    r.kind = static_cast<ValueKind>(k);
    std::memcpy(&r.number, b + 6, 4);
    std::memcpy(r.text.data(), b + 6, r.text.size());
    return r;
  }
};

// Service to client: a board's state moved.
struct RoutingStateChange {
  std::uint8_t board = 0;
  std::int32_t oldState = 0, newState = 0;

  std::array<std::uint8_t, kStateChangeSize> Bytes() const {
    std::array<std::uint8_t, kStateChangeSize> b{};
    b[0] = board;
    std::memcpy(b.data() + 1, &oldState, 4);
    std::memcpy(b.data() + 5, &newState, 4);
    return b;
  }
  static RoutingStateChange From(const std::uint8_t* b) {
    RoutingStateChange s;
    s.board = b[0];
    std::memcpy(&s.oldState, b + 1, 4);
    std::memcpy(&s.newState, b + 5, 4);
    return s;
  }
};

// Service to client: an MC3 ring failed (1) or recovered (0).
struct RoutingRingEvent {
  std::uint8_t board = 0, ring = 0, failed = 0;
  std::array<std::uint8_t, kRingEventSize> Bytes() const { return {board, ring, failed}; }
};

}  // namespace routing
