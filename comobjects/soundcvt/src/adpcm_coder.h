// The converter's side of the shared OKI ADPCM coder: it takes and gives
// the converter's unsigned 8-bit samples.
#pragma once
#include <cstdint>

#include "oki_coder.h"

namespace sndcvt {

struct AdpcmState {
  oki::Coder coder;
};

// Two codes a byte, the first in the high nibble.
void AdpcmDecode(AdpcmState& s, const uint8_t* codes, int64_t count, uint8_t* samples);
void AdpcmEncode(AdpcmState& s, const uint8_t* samples, int64_t count, uint8_t* codes);

}  // namespace sndcvt
