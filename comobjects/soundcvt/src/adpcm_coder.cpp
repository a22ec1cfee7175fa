#include "adpcm_coder.h"

#include <algorithm>

#include "oki_adpcm.h"

namespace sndcvt {

namespace {

constexpr int kSign = 8, kBit2 = 4, kBit1 = 2, kBit0 = 1;
constexpr int kMaxValue = 4095;
constexpr int kSilenceCode = 0;

bool AlternatesSilence(int previous, int code) {
  return (previous == kSilenceCode && code == kSign) || (previous == kSign && code == kSilenceCode);
}

}  // namespace

void AdpcmNextStep(AdpcmState& s, int code) {
  if (AlternatesSilence(s.previousCode, code)) {
    s.previousCode = code;
    if (++s.alternations == kSilenceRunReset) s = AdpcmState{};
  } else {
    s.previousCode = code;
    s.alternations = 0;
  }
  s.index = std::clamp(s.index + oki::kIndexChange[code & 7], 0, oki::kMaxStepIndex);
  s.step = oki::kStepSize[s.index];
}

int AdpcmApply(AdpcmState& s, int code) {
  const int d = s.step;
  int delta = d / 8;
  if (code & kBit2) delta += d;
  if (code & kBit1) delta += d / 2;
  if (code & kBit0) delta += d / 4;
  s.value = std::clamp(code & kSign ? s.value - delta : s.value + delta, 0, kMaxValue);
  AdpcmNextStep(s, code);
  return s.value;
}

void AdpcmDecode(AdpcmState& s, const uint8_t* codes, int64_t count, uint8_t* samples) {
  for (int64_t i = 0; i < count; ++i) {
    const int code = i % 2 == 0 ? codes[i / 2] >> 4 : codes[i / 2] & 15;
    samples[i] = static_cast<uint8_t>(AdpcmApply(s, code) / 16);
  }
}

void AdpcmEncode(AdpcmState& s, const uint8_t* samples, int64_t count, uint8_t* codes) {
  for (int64_t i = 0; i < count; ++i) {
    int diff = 16 * samples[i] - s.value;
    int code = 0;
    if (diff < 0) code = kSign, diff = -diff;
    const int d = s.step;
    if (diff >= d) code |= kBit2, diff -= d;
    if (diff >= d / 2) code |= kBit1, diff -= d / 2;
    if (diff >= d / 4) code |= kBit0;
    AdpcmApply(s, code);
    if (i % 2 == 0)
      codes[i / 2] = static_cast<uint8_t>(code << 4);
    else
      codes[i / 2] |= static_cast<uint8_t>(code);
  }
}

}  // namespace sndcvt
