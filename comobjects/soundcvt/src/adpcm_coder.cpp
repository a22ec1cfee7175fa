/*
 * Converts between packed 4-bit OKI codes and unsigned 8-bit samples, carrying the coder state
 * from call to call, so the blocks of a stream must come in order.
 */
#include "adpcm_coder.h"

#include "sample_steps.h"

namespace sndcvt {

void AdpcmDecode(AdpcmState& s, const uint8_t* codes, int64_t count, uint8_t* samples) {
  oki::Coder c = s.coder;
  for (int64_t i = 0; i < count; ++i) {
    const int code = i % 2 == 0 ? codes[i / 2] >> 4 : codes[i / 2] & 15;
    samples[i] = Pcm16ToPcm8(static_cast<int16_t>(oki::Decode(c, code)));
  }
  s.coder = c;
}

void AdpcmEncode(AdpcmState& s, const uint8_t* samples, int64_t count, uint8_t* codes) {
  oki::Coder c = s.coder;
  for (int64_t i = 0; i < count; ++i) {
    const int code = oki::Encode(c, Pcm8ToPcm16(samples[i]));
    // The first code assigns the byte, clearing its low nibble for the second: 3 then 10 give
    // 0x3A.
    if (i % 2 == 0)
      codes[i / 2] = static_cast<uint8_t>(code << 4);
    else
      codes[i / 2] |= static_cast<uint8_t>(code);
  }
  s.coder = c;
}

}  // namespace sndcvt
