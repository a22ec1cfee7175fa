// The low-pass filter of the rate converter: one wing of a Kaiser-windowed
// sinc, 256 points per zero crossing over 6 zero crossings (13 taps in
// all), with the differences of neighbouring points for interpolation.
#pragma once
#include <cstdint>

namespace resample {

constexpr int kWing = 1536;        // points of the wing
constexpr int kPerCrossing = 256;  // points per zero crossing
constexpr int kTaps = 13;
constexpr long kUnityScale = 13128;

struct Filter {
  int16_t coefficient[kWing];
  int16_t difference[kWing];  // coefficient[i + 1] - coefficient[i]; the last: -coefficient[last]
};

const Filter& GetFilter();

}  // namespace resample
