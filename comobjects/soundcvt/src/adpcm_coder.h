// The converter's OKI ADPCM coder on 12-bit offset-binary values (2048 is
// silence), fed and giving unsigned 8-bit samples. A long run of codes
// alternating 0 and 8 (silence) resets it.
#pragma once
#include <cstdint>

namespace sndcvt {

struct AdpcmState {
  int value = 2048;
  int index = 0;
  int step = 16;
  int alternations = 0;
  int previousCode = 0;
};

// Codes alternating 0 and 8 before the coder resets.
inline constexpr int kSilenceRunReset = 48;

void AdpcmNextStep(AdpcmState& s, int code);
// One code's reconstruction, then the step update; the new value.
int AdpcmApply(AdpcmState& s, int code);
// Two codes a byte, the first in the high nibble.
void AdpcmDecode(AdpcmState& s, const uint8_t* codes, int64_t count, uint8_t* samples);
void AdpcmEncode(AdpcmState& s, const uint8_t* samples, int64_t count, uint8_t* codes);

}  // namespace sndcvt
