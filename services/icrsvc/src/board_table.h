// The boards' records (numbers 0 to 30), the boards the scan found, and what
// changes them: state changes and MC3 ring failures and recoveries. Every
// change runs under the service lock and is written to the receiver.
#pragma once
#include "icrsvc/routing_protocol.h"

#include <array>
#include <cstdint>
#include <vector>

struct RoutingContext;

struct IcrBoard {
  std::int32_t state = routing::Undefined;
  std::array<std::int8_t, 4> busRate{};
  std::array<std::int8_t, 5> clockMode{};
  char encoding = 0;
  std::array<char, 2> termination{};
  std::int32_t ringMode = 0;
  std::uint8_t failedRings = 0;   // bit n: ring n has failed
};

class BoardTable {
 public:
  explicit BoardTable(RoutingContext& context) : ctx_(context) {}

  static bool Valid(int board) { return board >= 0 && board < routing::kBoards; }
  // Call these with the service lock held.
  IcrBoard& operator[](int board) { return boards_[static_cast<std::size_t>(board)]; }
  void Clear();
  std::vector<std::uint8_t>& Found() { return found_; }

  void StateChange(int board, std::int32_t newState);
  void RingFailure(int board, int ring);
  void RingRecovery(int board, int ring);

 private:
  void SetRingMode(int board, int mode);
  void SendRingEvent(int board, int ring, bool failed);

  RoutingContext& ctx_;
  std::array<IcrBoard, routing::kBoards> boards_{};
  std::vector<std::uint8_t> found_;
};

// The ring mode that keeps a board running when one ring fails, from its
// configured mode (0 when the configured mode is none of 0, 1, 2).
int RingModeAfterFailure(int configured, int ring);
