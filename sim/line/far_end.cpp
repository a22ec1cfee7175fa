// What the far end of a line says and hears.
#include "line/far_end.h"

#include <algorithm>

#include "board/board.h"
#include "voice/tones.h"

namespace simboard {
namespace {

// Produces the sound a line's far end transmits and keeps what it hears. The scenario calls only
// store digits, a tone or source parts and engage the endpoint on the bus; each Produce call then
// fills one frame, taking digits before the tone and the tone before the source. Consume collects
// the bytes and digits of active frames, and Busy tells whether anything is left to send.
constexpr int64_t kCallerDigitOnMs = 100, kCallerDigitGapMs = 100;
constexpr int kToneAmplitude = 8000;

struct OutcomeRow {
  Outcome outcome;
  const char* name;
};

constexpr OutcomeRow kOutcomes[] = {
    {Outcome::Connect, "connect"},       {Outcome::Busy, "busy"},
    {Outcome::NoAnswer, "noanswer"},     {Outcome::NoRingback, "noringback"},
    {Outcome::Intercept, "intercept"},   {Outcome::NoDialtone, "nodialtone"},
    {Outcome::Fax, "fax"},               {Outcome::Machine, "machine"},
};

}  // namespace

bool ParseOutcome(const std::string& name, Outcome* out) {
  for (const OutcomeRow& r : kOutcomes)
    if (name == r.name) return *out = r.outcome, true;
  return false;
}

const char* OutcomeName(Outcome o) {
  for (const OutcomeRow& r : kOutcomes)
    if (r.outcome == o) return r.name;
  return "?";
}

FarEnd::FarEnd(Board& board, int number) : board_(board), number_(number) {
  heard_.SetLimit(board.settings().capture ? board.settings().captureLimit : 0);
}

std::string FarEnd::Ring(const CallInfo&, int64_t) {
  return "line " + std::to_string(number_) + " is on a digital span: its calls come through call control";
}

std::string FarEnd::Hangup() {
  return "line " + std::to_string(number_) + " is on a digital span: its calls come through call control";
}

// Every digit is checked before the first is queued, so one bad character leaves the pending
// digits as they were.
std::string FarEnd::Dtmf(const std::string& digits) {
  for (char d : digits)
    if (!DtmfTone(d).Sounding()) return std::string("'") + d + "' is not a DTMF digit";
  pendingDigits_ += digits;
  board_.bus().Engage(this);
  return {};
}

std::string FarEnd::PlayTone(const Tone& tone, int64_t ms) {
  if (ms <= 0) return "a tone lasts at least 10 ms";
  tone_ = tone;
  toneLeftMs_ = ms;
  board_.bus().Engage(this);
  return {};
}

std::string FarEnd::SetSource(std::vector<SourcePart> parts) {
  source_ = std::move(parts);
  RestartSource();
  return {};
}

Outcome FarEnd::TakeOutcome() {
  if (outcomes_.empty()) return Outcome::Connect;
  Outcome o = outcomes_.front();
  outcomes_.pop_front();
  return o;
}

// Position, byte remainder and decoder go together: a decoder kept from the old position would
// carry its state into the first part.
void FarEnd::RestartSource() {
  part_ = 0;
  partMs_ = 0;
  partByte_ = 0;
  byteAcc_ = 0;
  decoder_.reset();
  if (!source_.empty()) board_.bus().Engage(this);
}

void FarEnd::Reset() {
  counts_ = CallCounts{};
  outcomes_.clear();
  dialled_.clear();
  heard_.Clear();
  pendingDigits_.clear();
  toneLeftMs_ = 0;
  source_.clear();
  part_ = 0;
}

// Digits and a tone count even when the party is not talking; source parts count only while it is,
// matching the order and tests in Produce.
bool FarEnd::Busy() const {
  return !pendingDigits_.empty() || toneLeftMs_ > 0 || (Talking() && part_ < source_.size());
}

void FarEnd::Produce(Frame& out, int64_t) {
  auto sound = [&](const Tone& t) { SoundTone(out, t, kToneAmplitude, &tonePhase_); };
  if (!pendingDigits_.empty()) {
    // The digit itself goes out only in its first frame, so a receiver that appends frame digits,
    // as Consume does, gets it once although the tone spans several frames.
    if (digitMs_ == 0) out.digits += pendingDigits_.front();
    if (digitMs_ < kCallerDigitOnMs) sound(DtmfTone(pendingDigits_.front()));
    digitMs_ += kTickMs;
    if (digitMs_ >= kCallerDigitOnMs + kCallerDigitGapMs) pendingDigits_.erase(0, 1), digitMs_ = 0;
    return;
  }
  if (toneLeftMs_ > 0) {
    sound(tone_);
    toneLeftMs_ -= kTickMs;
    return;
  }
  if (!Talking() || part_ >= source_.size()) return;
  SourcePart& p = source_[part_];
  bool partDone = false;
  if (p.kind == SourcePart::Sound) {
    sound(p.tone);
  } else if (p.kind == SourcePart::File) {
    // The remainder is carried between ticks in thousandths of a byte. With a 10 ms tick, 11025
    // bytes a second gives 110 bytes and a remainder of 250, so every fourth tick sends 111.
    byteAcc_ += static_cast<long>(p.format.ByteRate()) * kTickMs;
    size_t n = std::min(static_cast<size_t>(byteAcc_ / 1000), p.data.size() - partByte_);
    byteAcc_ %= 1000;
    out.active = n > 0;
    out.format = p.format;
    out.raw.assign(p.data, partByte_, n);
    partByte_ += n;
    if (!decoder_) decoder_ = std::make_unique<Decoder>(p.format);
    std::vector<int16_t> samples;
    decoder_->Decode(reinterpret_cast<const uint8_t*>(out.raw.data()), n, samples);
    Resample(samples, p.format.rate, kBusRate, kFrameSamples, out.pcm);
    // Without a set length the file ends with its bytes; with one, inactive frames follow the last
    // byte until the time is up.
    partDone = p.ms == 0 && partByte_ >= p.data.size();
  }
  partMs_ += kTickMs;
  if (partDone || (p.ms > 0 && partMs_ >= p.ms)) {
    ++part_;
    partMs_ = 0;
    partByte_ = 0;
    byteAcc_ = 0;
    decoder_.reset();
  }
}

void FarEnd::Consume(const Frame& in, int64_t) {
  if (!in.active) return;
  heard_.Add(in.format, in.raw.data(), in.raw.size());
  dialled_ += in.digits;
}

}  // namespace simboard
