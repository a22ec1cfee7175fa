/*
 * Turns 16-bit samples into 4-bit codes and back; Encode finishes by decoding its own code, so
 * coders that start equal stay in step.
 */
#include "oki_coder.h"

#include <algorithm>

#include "oki_adpcm.h"

namespace oki {

namespace {

constexpr int kSign = 8, kMagnitude = 7;
constexpr int kLowBitsClear = ~15;

int Step(const Coder& c) { return kStepSize[c.index] * 16; }

}  // namespace

int Decode(Coder& c, int code) {
  // At index 0 the step is 256, so code 7 moves the predictor by 256 * 15 / 8 = 480.
  int d = ((Step(c) * (((code & kMagnitude) << 1) | 1)) >> 3) & kLowBitsClear;
  if (code & kSign) d = -d;
  c.predictor = std::clamp(c.predictor + d, -32768, 32767);
  c.index = std::clamp(c.index + kIndexChange[code & kMagnitude], 0, kMaxStepIndex);
  return c.predictor;
}

int Encode(Coder& c, int sample) {
  int e = sample - c.predictor;
  int code = 0;
  if (e < 0) {
    code = kSign;
    e = -e;
  }
  // min(7, 4e / step) by successive approximation.
  const int step = Step(c);
  e *= 4;
  if (e >= 4 * step) code |= 4, e -= 4 * step;
  if (e >= 2 * step) code |= 2, e -= 2 * step;
  if (e >= step) code |= 1;
  Decode(c, code);
  return code;
}

}  // namespace oki
