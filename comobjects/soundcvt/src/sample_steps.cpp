#include "sample_steps.h"

#include <array>

#include "g711.h"

namespace sndcvt {

namespace {

struct EightBitTables {
  std::array<uint8_t, 256> fromMuLaw, fromALaw, toMuLaw, toALaw;
};

EightBitTables BuildTables() {
  EightBitTables t;
  for (int i = 0; i < 256; ++i) {
    const auto code = static_cast<uint8_t>(i);
    t.fromMuLaw[i] = Pcm16ToPcm8(g711::LinearOfMuLaw(code));
    t.fromALaw[i] = Pcm16ToPcm8(g711::LinearOfALaw(code));
    const int linear = Pcm8ToPcm16(code);
    t.toMuLaw[i] = g711::MuLawOf(static_cast<int16_t>(linear));
    // Above silence one less, so the first step up stays in the first segment.
    t.toALaw[i] = g711::ALawOf(static_cast<int16_t>(i > 128 ? linear - 1 : linear));
  }
  return t;
}

const EightBitTables& Tables() {
  static const EightBitTables tables = BuildTables();
  return tables;
}

}  // namespace

uint8_t Pcm16ToPcm8(int16_t s) { return static_cast<uint8_t>((s >> 8) + 128); }
int16_t Pcm8ToPcm16(uint8_t x) { return static_cast<int16_t>((x - 128) * 256); }
uint8_t MuLawToPcm8(uint8_t code) { return Tables().fromMuLaw[code]; }
uint8_t ALawToPcm8(uint8_t code) { return Tables().fromALaw[code]; }
uint8_t Pcm8ToMuLaw(uint8_t x) { return Tables().toMuLaw[x]; }
uint8_t Pcm8ToALaw(uint8_t x) { return Tables().toALaw[x]; }

int16_t MixStereo16(int16_t left, int16_t right) {
  return static_cast<int16_t>((int32_t{left} + right) / 2);
}

uint8_t MixStereo8(uint8_t left, uint8_t right) {
  return static_cast<uint8_t>(128 + ((left - 128) + (right - 128)) / 2);
}

}  // namespace sndcvt
