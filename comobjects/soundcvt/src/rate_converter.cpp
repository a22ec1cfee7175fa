#include "rate_converter.h"

#include <algorithm>

namespace sndcvt {

namespace {

// Half of the symmetric low-pass taps, from the newest sample to the centre.
constexpr double kHalfTaps[kFilterTaps / 2 + 1] = {
    -0.006849167, 0.001949014, 0.01309874,  0.01100677,  -0.006661435, -0.01321869,
    0.006819504,  0.022924,    0.000773216, -0.03153488, -0.01384843,  0.04054618,
    0.03841148,   -0.04790497, -0.08973017, 0.05285565,  0.3126515,    0.4454146};

constexpr double Tap(int i) { return i <= kFilterTaps / 2 ? kHalfTaps[i] : kHalfTaps[kFilterTaps - 1 - i]; }

int32_t Since(uint32_t later, uint32_t earlier) { return static_cast<int32_t>(later - earlier); }

}  // namespace

void Upsample(RateState& s, const uint8_t* in, int64_t count, int64_t rateIn, int64_t rateOut,
              std::vector<uint8_t>& out) {
  for (int64_t i = 0; i < count; ++i) {
    const int c = in[i];
    s.remainder = rateOut + s.remainder % rateIn;
    for (int64_t j = s.remainder / rateIn; j >= 1; --j)
      out.push_back(static_cast<uint8_t>(s.previous + (c - s.previous) / j));
    s.previous = c;
  }
}

int DecimationFilter(RateState& s, uint8_t sample) {
  std::copy_backward(s.history, s.history + kFilterTaps - 1, s.history + kFilterTaps);
  s.history[0] = sample - 128;
  double sum = 0;
  for (int i = 0; i < kFilterTaps; ++i) sum += Tap(i) * s.history[i];
  return static_cast<int>(sum) + 128;
}

void Downsample(RateState& s, const uint8_t* in, int64_t count, int64_t rateIn, int64_t rateOut,
                std::vector<uint8_t>& out) {
  if (s.outputTime == 0 && count > 0) out.push_back(in[0]);
  for (int64_t i = 0; i < count; ++i) {
    const int y = std::clamp(DecimationFilter(s, in[i]), 0, 255);
    if (Since(s.inputTime, s.outputTime) >= rateIn) {
      s.outputTime += static_cast<uint32_t>(rateIn);
      const int64_t offset = Since(s.outputTime, s.previousInputTime);
      out.push_back(static_cast<uint8_t>(s.previous + offset * (y - s.previous) / rateOut));
    }
    s.previous = y;
    s.previousInputTime = s.inputTime;
    s.inputTime += static_cast<uint32_t>(rateOut);
  }
}

void ConvertRate(RateState& s, const uint8_t* in, int64_t count, int64_t rateIn, int64_t rateOut,
                 std::vector<uint8_t>& out) {
  if (rateIn < rateOut)
    Upsample(s, in, count, rateIn, rateOut, out);
  else if (rateIn > rateOut)
    Downsample(s, in, count, rateIn, rateOut, out);
  else
    out.insert(out.end(), in, in + count);
}

}  // namespace sndcvt
