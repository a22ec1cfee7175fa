// A time slot of a digital span and the party on it. Calls on spans are
// signalled through call control, so the slot offers the audio side only:
// what the party says, its digits and tones, and what it hears.
#pragma once
#include "line/far_end.h"

namespace simboard {

class SpanSlot : public FarEnd {
 public:
  SpanSlot(Board& board, int number, std::string name) : FarEnd(board, number), name_(std::move(name)) {}
  const std::string& Name() const { return name_; }
  std::string StateName() const override { return "digital"; }

 private:
  std::string name_;
};

}  // namespace simboard
