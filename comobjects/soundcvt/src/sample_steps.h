// Sample steps to and from the converter's unsigned 8-bit form (128 is
// silence). The G.711 steps are the standard codec's, through 256-entry
// tables.
#pragma once
#include <cstdint>

namespace sndcvt {

uint8_t Pcm16ToPcm8(int16_t s);
int16_t Pcm8ToPcm16(uint8_t x);
uint8_t MuLawToPcm8(uint8_t code);
uint8_t ALawToPcm8(uint8_t code);
uint8_t Pcm8ToMuLaw(uint8_t x);
uint8_t Pcm8ToALaw(uint8_t x);
// One mono value of a left-right pair.
int16_t MixStereo16(int16_t left, int16_t right);
uint8_t MixStereo8(uint8_t left, uint8_t right);

}  // namespace sndcvt
