// Digits and user tones: the channel's digit buffer, digit collection and
// the digit and tone conditions that end functions.
#include <algorithm>
#include <cstring>

#include "board/board.h"
#include "voice/channel.h"

namespace simboard {
namespace {

// Keeps the queue of received digits and turns digits and user tones into the reasons that end a
// function, gathered in op_.pending. OnDigit queues a digit and tests it for the running function,
// except for GetDigits, whose tests wait until CollectDigits moves digits from the queue to the
// caller's buffer. DigitConditions tests what was queued before the start. OnTone feeds the digit
// of a recognised tone back through OnDigit.
bool TypeMatches(const Terminations& t, char digit, int type) {
  return std::any_of(t.digitTypes.begin(), t.digitTypes.end(),
                     [&](const auto& dt) { return dt.first == type && dt.second == digit; });
}

// The reason one digit gives for ending a function, 0 for none.
long DigitReason(const Terminations& t, char digit, int type) {
  // The mask covers DTMF digits only; digits of other types match through the digitTypes list
  // alone.
  bool masked = type == DG_DTMF && (t.digitMask & DigitMaskBit(digit));
  return masked || TypeMatches(t, digit, type) ? TM_DIGIT : 0;
}

}  // namespace

int VoiceChannel::GetDigits(long h, const DV_TPT* tpt, DV_DIGIT* out, unsigned mode) {
  if (!out) return Fail(h, EDX_BADPARM);
  Operation op;
  if (!Prepare(h, OpKind::GetDigits, tpt, mode, &op)) return -1;
  // Cleared only once Prepare has accepted, so a refused call leaves the buffer untouched. The
  // pointer is kept, so the buffer must outlive the function, also when it runs asynchronously.
  std::memset(out, 0, sizeof *out);
  op.digitsOut = out;
  return Launch(std::move(op));
}

void VoiceChannel::OnDigit(char digit, int type) {
  // Without cyclic mode a digit that finds the queue full is dropped before it is posted, counted
  // or tested.
  if (digits_.size() >= static_cast<size_t>(DG_MAXDIGS)) {
    if (!cyclicDigits_) return;
    digits_.pop_front();
  }
  digits_.emplace_back(digit, type);
  // Digit in the low byte, type above it: '5' (0x35) of type 1 gives 0x0135.
  PostStatus(DE_DIGITS, static_cast<uint16_t>(static_cast<unsigned char>(digit) | type << 8));
  if (op_.kind == OpKind::None || op_.kind == OpKind::GetDigits) return;
  if (op_.kind == OpKind::Play)
    for (const DX_SVCB& c : svDigits_)
      if (c.digit == digit) AdjustSpeedVolume(c.type & SV_SPEEDTBL ? SV_SPEEDTBL : SV_VOLUMETBL, c.type, c.adjsize);
  ++op_.digitsSeen;
  op_.lastDigitMs = op_.elapsedMs;
  op_.pending |= DigitReason(op_.term, digit, type);
  if (op_.term.maxDigits && op_.digitsSeen >= op_.term.maxDigits) op_.pending |= TM_MAXDTMF;
}

long VoiceChannel::DigitConditions(bool atStart) {
  if (!atStart || op_.kind == OpKind::GetDigits) return 0;
  // Digits typed ahead end a function whose condition is level-triggered.
  const Terminations& t = op_.term;
  long reason = 0;
  if (t.digitMaskLevel)
    for (const auto& [d, type] : digits_) reason |= DigitReason(t, d, type);
  if (t.maxDigitsLevel) {
    // Later digits count on from here: with two queued and a limit of four, two more end the
    // function.
    op_.digitsSeen = static_cast<int>(digits_.size());
    if (t.maxDigits && op_.digitsSeen >= t.maxDigits) reason |= TM_MAXDTMF;
  }
  return reason;
}

void VoiceChannel::CollectDigits() {
  const Terminations& t = op_.term;
  // Stops at the first reason and leaves the rest queued: with a limit of 3, "12345" gives 123 and
  // keeps 45.
  while (!digits_.empty() && !op_.pending) {
    auto [digit, type] = digits_.front();
    digits_.pop_front();
    op_.digitsOut->dg_value[op_.collected] = digit;
    op_.digitsOut->dg_type[op_.collected] = static_cast<char>('0' + type);
    ++op_.collected;
    op_.lastDigitMs = op_.elapsedMs;
    op_.pending |= DigitReason(t, digit, type);
    // Stopping at DG_MAXDIGS bounds the index into dg_value even when no limit was set.
    if ((t.maxDigits && op_.collected >= t.maxDigits) || op_.collected == DG_MAXDIGS) op_.pending |= TM_MAXDTMF;
  }
}

int VoiceChannel::AddTone(long h, const ToneTemplate& tone, char digit, int digitType) {
  if (!tone.id) return Fail(h, EDX_BADTONE, "No tone was built before dx_addtone");
  for (const UserTone& u : tones_)
    if (u.tone.id == tone.id) return Fail(h, EDX_TONEID, "Tone id " + std::to_string(tone.id) + " is already on the channel");
  UserTone u;
  u.tone = tone;
  u.digit = digit;
  u.digitType = digitType;
  tones_.push_back(u);
  return 0;
}

int VoiceChannel::EnableTone(long h, int id, int mask, bool enable) {
  for (UserTone& u : tones_) {
    if (u.tone.id != id) continue;
    if (mask & DM_TONEON) u.onEvents = enable;
    if (mask & DM_TONEOFF) u.offEvents = enable;
    return 0;
  }
  return Fail(h, EDX_TONEID, "No tone " + std::to_string(id) + " on the channel");
}

void VoiceChannel::OnTone(const Tone& now) {
  heardTone_ = now;
  for (UserTone& u : tones_) {
    bool sounding = u.tone.Matches(now);
    // Only changes count, so a held tone gives one event and one digit.
    if (sounding == u.sounding) continue;
    u.sounding = sounding;
    if (sounding) {
      lastToneId_ = u.tone.id;
      if (u.onEvents) PostStatus(DE_TONEON, static_cast<uint16_t>(u.tone.id));
      if (u.digit) OnDigit(u.digit, u.digitType);
    } else if (u.offEvents) {
      PostStatus(DE_TONEOFF, static_cast<uint16_t>(u.tone.id));
    }
    // Goes on rather than leaving the loop, as the other tones still need their sounding state
    // updated.
    if (op_.kind == OpKind::None) continue;
    for (const ToneCondition& c : op_.term.tones)
      if (c.toneId == u.tone.id && c.on == sounding) op_.pending |= TM_TONE;
  }
}

}  // namespace simboard
