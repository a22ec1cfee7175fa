// Rings, hook, loop current and glare of an analog line.
#include "line/analog_line.h"

#include "board/board.h"
#include "voice/channel.h"

namespace simboard {

// Returns an empty string when the call is on the line, otherwise the reason it was refused; a
// refused ring changes no state and no count.
std::string AnalogLine::Ring(const CallInfo& call, int64_t abandonMs) {
  std::string line = "line " + std::to_string(number_);
  if (state_ != State::Idle) return line + " is " + StateName();
  if (offHook_) return line + " is off hook";
  state_ = State::Ringing;
  call_ = call;
  rings_ = 1;
  answered_ = false;
  ++counts_.offered;
  channel_->PostStatus(DE_RINGS, 1);
  NextRing();
  if (abandonMs > 0)
    abandonTimer_ = board_.After(abandonMs, [this] {
      // The timer has fired, so its id is cleared before Hangup comes to cancel the timers.
      abandonTimer_ = 0;
      if (state_ == State::Ringing) Hangup();
    });
  board_.Notify();
  return {};
}

// Each ring arms the timer for the next, so the chain runs until EndRinging cancels it. With a
// cycle of 6000 ms, rings_ is 1 at once, 2 after 6 s and 3 after 12 s.
void AnalogLine::NextRing() {
  // Rings go on counting while nobody answers.
  ringTimer_ = board_.After(board_.settings().ringCycleMs, [this] {
    ++rings_;
    board_.Notify();
    NextRing();
  });
}

void AnalogLine::EndRinging() {
  board_.Cancel(ringTimer_);
  board_.Cancel(abandonTimer_);
  ringTimer_ = abandonTimer_ = 0;
}

std::string AnalogLine::Hangup() {
  switch (state_) {
    case State::Ringing:
      EndRinging();
      state_ = State::Idle;
      ++counts_.abandoned;
      channel_->PostStatus(DE_RNGOFF, 0);
      break;
    case State::Connected:
      // The channel is still off hook, so the line is not free yet: it stays Gone, and refuses a
      // new ring, until the channel goes on hook.
      state_ = State::Gone;
      ++counts_.remoteHangups;
      channel_->LoopCurrent(false);
      break;
    default:
      return "line " + std::to_string(number_) + " has no call to hang up (" + StateName() + ")";
  }
  board_.Notify();
  return {};
}

void AnalogLine::HookSwitched(int state) {
  bool off = state == DX_OFFHOOK;
  // A repeated report of the same hook state must not count an answer or a completed call twice.
  if (off == offHook_) return;
  offHook_ = off;
  if (off) {
    if (state_ == State::Ringing) {
      EndRinging();
      state_ = State::Connected;
      answered_ = true;
      ++counts_.answered;
      RestartSource();
    } else if (state_ == State::Idle) {
      state_ = State::Dialtone;
    }
    if (LoopCurrent()) channel_->LoopCurrent(true);
  } else {
    // answered_ is set for placed calls that connected too, so completed counts both directions,
    // whichever side hung up first.
    if (answered_ && (state_ == State::Connected || state_ == State::Gone)) ++counts_.completed;
    answered_ = false;
    if (state_ != State::Ringing) state_ = State::Idle;
  }
  board_.Notify();
}

// Gone is left out: the far end's hang-up is seen as the loss of current.
bool AnalogLine::LoopCurrent() const {
  return offHook_ && (state_ == State::Connected || state_ == State::Dialtone || state_ == State::Placing ||
                      state_ == State::NoConnect);
}

bool AnalogLine::Present() const { return state_ == State::Connected; }

const CallInfo* AnalogLine::Caller() const {
  return state_ == State::Ringing || state_ == State::Connected ? &call_ : nullptr;
}

Outcome AnalogLine::Place() {
  // Counted even when there is no dial tone; that attempt then leaves the state alone and is not
  // counted as failed.
  ++counts_.placed;
  if (!offHook_ || state_ != State::Dialtone) return Outcome::NoDialtone;
  state_ = State::Placing;
  return TakeOutcome();
}

void AnalogLine::Placed(Outcome o) {
  // If the channel went on hook during the analysis, the line has left Placing, and the late
  // outcome is dropped.
  if (state_ != State::Placing) return;
  if (o == Outcome::Connect || o == Outcome::Machine || o == Outcome::Fax) {
    state_ = State::Connected;
    answered_ = true;
    ++counts_.connected;
    RestartSource();
  } else {
    state_ = State::NoConnect;
    ++counts_.failed;
  }
  board_.Notify();
}

std::string AnalogLine::StateName() const {
  switch (state_) {
    case State::Idle: return "idle";
    case State::Ringing: return "ringing";
    case State::Connected: return "connected";
    case State::Gone: return "hung up by the far end";
    case State::Dialtone: return "off hook";
    case State::Placing: return "placing a call";
    case State::NoConnect: return "not connected";
  }
  return "?";
}

void AnalogLine::Reset() {
  FarEnd::Reset();
  // Without this a timer of the old call could still fire on the reset line.
  EndRinging();
  state_ = State::Idle;
  offHook_ = answered_ = false;
  rings_ = 0;
}

}  // namespace simboard
