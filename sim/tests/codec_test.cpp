// The board's rate change of one tick's samples: each output sample is the
// input sample at the same point in time, nearest before it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "voice/codec.h"

namespace {

TEST(Resample, EachSampleIsTheInputSampleAtTheSameTime) {
  struct Case {
    size_t in, out;
  } cases[] = {{60, 80}, {160, 80}, {110, 80}, {441, 80}, {1, 80}, {79, 80}, {81, 80}, {80, 80}};
  for (const Case& c : cases) {
    std::vector<int16_t> in(c.in), out;
    for (size_t i = 0; i < c.in; ++i) in[i] = static_cast<int16_t>(i * 7 + 1);
    simboard::Resample(in, 0, 0, c.out, out);
    ASSERT_EQ(out.size(), c.out) << c.in << " to " << c.out;
    for (size_t j = 0; j < c.out; ++j) {
      // Output sample j lies at time j / out; the input sample i covers [i / in, (i + 1) / in).
      const size_t i = j * c.in / c.out;
      EXPECT_EQ(out[j], in[i]) << c.in << " to " << c.out << ", sample " << j;
    }
  }
}

TEST(Resample, NothingInIsSilenceOut) {
  std::vector<int16_t> out{5};
  simboard::Resample({}, 8000, 8000, 80, out);
  EXPECT_EQ(out, std::vector<int16_t>(80, 0));
}

}  // namespace
