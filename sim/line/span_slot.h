// A time slot of a digital span and the party on it. Calls on spans are
// signalled through call control, so the slot offers the audio side only:
// what the party says, its digits and tones, and what it hears.
#pragma once
#include "gc/gc_line.h"
#include "line/far_end.h"

namespace simboard {

class SpanSlot : public FarEnd {
 public:
  SpanSlot(Board& board, int number, std::string name)
      : FarEnd(board, number), name_(std::move(name)), gc_(board, *this, name_) {}
  const std::string& Name() const { return name_; }
  // Calls on the slot go through its call-control line device.
  GcLine& Gc() { return gc_; }
  std::string Ring(const CallInfo& call, int64_t abandonMs) override { return gc_.Ring(call, abandonMs); }
  std::string Hangup() override { return gc_.Hangup(); }
  std::string StateName() const override { return gc_.StateName(); }
  bool Present() const override { return gc_.Present(); }
  void Reset() override {
    FarEnd::Reset();
    gc_.Reset();
  }

  // What the line device tells the slot's counts and source.
  void CountOffered() { ++counts_.offered; }
  void CountAnswered() { ++counts_.answered; }
  void CountCompleted() { ++counts_.completed; }
  void CountAbandoned() { ++counts_.abandoned; }
  void CountRemoteHangup() { ++counts_.remoteHangups; }
  // A call placed counts at once, as on an analog line; its outcome later.
  void CountPlaced() { ++counts_.placed; }
  void CountOutcome(bool connected) { ++(connected ? counts_.connected : counts_.failed); }
  void Restart() { RestartSource(); }

 private:
  std::string name_;
  GcLine gc_;
};

class Access;
// The far end behind a digital time slot device handle; null, with the
// handle's error set, when 'h' is no time slot.
FarEnd* DtiSlotOf(Access& a, long h);

}  // namespace simboard
