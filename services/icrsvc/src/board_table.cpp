/*
 * Records board states and failed rings, and tells the receiver of each change. A ring failure or
 * recovery first picks the board's action from the rings already down, then updates failedRings
 * and sends the event. The public methods defined here take the service lock themselves, and
 * HandleBoardMessage calls them while already holding it, so that lock has to be recursive.
 */
#include "board_table.h"

#include "routing_context.h"

namespace {

constexpr int kRings = 2;
constexpr char kBothRingsDown[] = "SR3";

// By configured mode: the mode for ring 0 failing, for ring 1 failing.
constexpr int kFailureModes[][kRings] = {{3, 6}, {3, 4}, {5, 6}};
// With the other ring still failed, by the ring that recovered.
constexpr int kOtherRingStillFailed[kRings] = {6, 3};

int Bit(int ring) { return 1 << ring; }

}  // namespace

// Configured mode 1 gives 3 when ring 0 fails and 4 when ring 1 fails. The ring is not checked
// here and must be 0 or 1.
int RingModeAfterFailure(int configured, int ring) {
  if (configured < 0 || configured >= int(std::size(kFailureModes))) return 0;
  return kFailureModes[configured][ring];
}

void BoardTable::Clear() {
  std::lock_guard lock(ctx_.lock);
  boards_.fill(IcrBoard{});
  found_.clear();
}

void BoardTable::StateChange(int board, std::int32_t newState) {
  std::lock_guard lock(ctx_.lock);
  IcrBoard& b = (*this)[board];
  ctx_.log.Print("StateChange: board=%d, old=%d, new=%d\n", board, b.state, newState);
  // Built before b.state is overwritten, since it carries the old state as well.
  routing::RoutingStateChange change{static_cast<std::uint8_t>(board), b.state, newState};
  b.state = newState;
  auto bytes = change.Bytes();
  ctx_.receiver.Write(bytes.data(), bytes.size());
}

void BoardTable::SetRingMode(int board, int mode) {
  ctx_.xds.xds_mc3_ring_mode(static_cast<std::uint8_t>(board), static_cast<std::uint8_t>(mode));
}

void BoardTable::SendRingEvent(int board, int ring, bool failed) {
  routing::RoutingRingEvent event{static_cast<std::uint8_t>(board), static_cast<std::uint8_t>(ring),
                                  static_cast<std::uint8_t>(failed)};
  auto bytes = event.Bytes();
  ctx_.receiver.Write(bytes.data(), bytes.size());
}

void BoardTable::RingFailure(int board, int ring) {
  std::lock_guard lock(ctx_.lock);
  ctx_.log.Print("RingFailure: board=%d, ring=%d\n", board, ring);
  if (ring >= kRings) {
    ctx_.log.Print("ring_id=%d exceeds 1\n", ring);
    return;
  }
  IcrBoard& b = (*this)[board];
  // A repeated failure of the same ring changes nothing and sends no second event.
  if (b.failedRings & Bit(ring)) return;
  // 1 - ring is the other ring. If it is down too, no single-ring mode can help, so a message goes
  // to the board instead of a mode.
  if (b.failedRings & Bit(1 - ring))
    ctx_.xds.xds_msg_send(static_cast<std::uint8_t>(board), kBothRingsDown);
  else
    SetRingMode(board, RingModeAfterFailure(b.ringMode, ring));
  b.failedRings |= Bit(ring);
  SendRingEvent(board, ring, true);
}

void BoardTable::RingRecovery(int board, int ring) {
  std::lock_guard lock(ctx_.lock);
  ctx_.log.Print("RingRecovery: board=%d, ring=%d\n", board, ring);
  if (ring >= kRings) {
    ctx_.log.Print("ring_id=%d exceeds 1\n", ring);
    return;
  }
  IcrBoard& b = (*this)[board];
  if (!(b.failedRings & Bit(ring))) return;
  // If ring 0 recovers while ring 1 is still down, the mode becomes 6; with both rings working it
  // is the configured mode again.
  SetRingMode(board, (b.failedRings & Bit(1 - ring)) ? kOtherRingStillFailed[ring] : b.ringMode);
  b.failedRings &= static_cast<std::uint8_t>(~Bit(ring));
  SendRingEvent(board, ring, false);
}
