// The converter's change of sample rate on unsigned 8-bit mono samples:
// raising interpolates between neighbours, lowering filters (35-tap FIR)
// and interpolates. The state carries over between the blocks of one file.
#pragma once
#include <cstdint>
#include <vector>

namespace sndcvt {

inline constexpr int kFilterTaps = 35;

struct RateState {
  int previous = 128;
  int64_t remainder = 0;
  uint32_t inputTime = 0;
  uint32_t outputTime = 0;
  uint32_t previousInputTime = 0;
  double history[kFilterTaps] = {};
};

void Upsample(RateState& s, const uint8_t* in, int64_t count, int64_t rateIn, int64_t rateOut,
              std::vector<uint8_t>& out);
void Downsample(RateState& s, const uint8_t* in, int64_t count, int64_t rateIn, int64_t rateOut,
                std::vector<uint8_t>& out);
// The filtered value of the newest sample, 128 added back.
int DecimationFilter(RateState& s, uint8_t sample);
void ConvertRate(RateState& s, const uint8_t* in, int64_t count, int64_t rateIn, int64_t rateOut,
                 std::vector<uint8_t>& out);

}  // namespace sndcvt
