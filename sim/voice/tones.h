// Tones as samples: DTMF pairs, the generated tones of the channels and of
// the far ends, and the user tones the channels detect.
#pragma once
#include <cstdint>
#include <vector>

#include "bus/frame.h"

namespace simboard {

// The frequency pair of a DTMF digit; no tone for any other character.
Tone DtmfTone(char digit);
// The digit a pair stands for, 0 for none.
char DtmfDigit(const Tone& tone);
// Appends n samples of the tone at 8 kHz; *phase counts samples so far.
void RenderTone(const Tone& tone, int amplitude, size_t n, long* phase, std::vector<int16_t>& out);
// Fills a frame with one tick of the tone in the bus's coding.
void SoundTone(Frame& out, const Tone& tone, int amplitude, long* phase);

// A tone defined with dx_bldst / dx_blddt (and their cadence forms).
struct ToneTemplate {
  int id = 0;
  int freq1 = 0, dev1 = 0, freq2 = 0, dev2 = 0;
  bool Matches(const Tone& t) const;
};

}  // namespace simboard
