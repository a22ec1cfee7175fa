// An analog loop-start line and the caller or called party on it. A call
// rings once as far as the channel's events go (one ring event per call),
// while the ring count goes on rising for dx_wtring; the caller may give
// up (ring off) or hang up after the answer (loop current drops). A ring
// that arrives while the channel is going off hook seizes the line: the
// off-hook answers it (glare).
#pragma once
#include "line/far_end.h"

namespace simboard {

class AnalogLine : public FarEnd {
 public:
  AnalogLine(Board& board, int number) : FarEnd(board, number) {}
  bool Analog() const override { return true; }

  std::string Ring(const CallInfo& call, int64_t abandonMs) override;
  std::string Hangup() override;
  std::string StateName() const override;
  bool Present() const override;
  void Reset() override;

  // The channel's side of the line.
  void HookSwitched(int state);
  bool OffHook() const { return offHook_; }
  bool LoopCurrent() const;
  bool Ringing() const { return state_ == State::Ringing; }
  int Rings() const { return rings_; }
  const CallInfo* Caller() const;
  // A call placed on the line (digits sent, or call analysis asked): the
  // party answers as its answer-next queue says.
  Outcome Place();
  // Call analysis came to its end with this outcome.
  void Placed(Outcome o);

 private:
  enum class State { Idle, Ringing, Connected, Gone, Dialtone, Placing, NoConnect };
  void NextRing();
  void EndRinging();

  State state_ = State::Idle;
  bool offHook_ = false;
  bool answered_ = false;
  CallInfo call_;
  int rings_ = 0;
  uint64_t ringTimer_ = 0, abandonTimer_ = 0;
};

}  // namespace simboard
