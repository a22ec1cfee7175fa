// 4-bit OKI ADPCM: decoding against sox's vox reader, and the quality of an
// encode-decode round trip.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "sox_support.h"
#include "velim/converters.h"

namespace {

const CDataFormat kLinear(CODING_Linear, 8000, 16, 1);
const CDataFormat kAdpcm(CODING_ADPCM, 8000, 4, 1);

// Converts in place. Each code byte holds two 4-bit codes and each becomes a 2-byte sample, so the
// buffer needs four times the input size. A new converter per call means that no state carries
// over from an earlier decode.
std::vector<int16_t> Decode(const std::string& codes) {
  CCvt4ADPCMTo16Lin dec;
  EXPECT_TRUE(dec.Open(kAdpcm, kLinear));
  std::string buffer(codes.size() * 4, '\0');
  std::memcpy(buffer.data(), codes.data(), codes.size());
  long out = 0;
  EXPECT_TRUE(dec.Convert(buffer.data(), static_cast<long>(codes.size()),
                          static_cast<long>(buffer.size()), &out));
  buffer.resize(out);
  return mediatest::ToSamples(buffer);
}

// Also in place, but shrinking: four bytes of samples become one code byte, so the input's own
// size is room enough.
std::string Encode(const std::vector<int16_t>& samples) {
  CCvt16LinTo4ADPCM enc;
  EXPECT_TRUE(enc.Open(kLinear, kAdpcm));
  std::string buffer = mediatest::ToBytes(samples);
  long out = 0;
  EXPECT_TRUE(enc.Convert(buffer.data(), static_cast<long>(buffer.size()),
                          static_cast<long>(buffer.size()), &out));
  buffer.resize(out);
  return buffer;
}

std::vector<int16_t> SoxVox(const std::string& codes) {
  return mediatest::ToSamples(mediatest::Sox({"-t", "vox", "-r", "8000"}, codes,
                                             {"-t", "raw", "-e", "signed", "-b", "16"}));
}

struct Pattern {
  const char* name;
  std::string bytes;
};

std::vector<Pattern> Patterns() {
  // The fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  std::string random(40000, '\0');
  for (char& c : random) c = static_cast<char>(rng());
  std::string loud(4000, '\x77');  // largest positive steps: runs into the clip
  // Both nibbles are 15, the same step size with the sign bit set, which drives the signal from
  // the upper limit down to the lower one.
  loud += std::string(4000, '\xFF');
  std::string alternating(2000, '\x80');  // codes 8, 0, 8, 0, ...
  std::string everyByte;
  for (int i = 0; i < 256 * 4; ++i) everyByte += static_cast<char>(i % 256);
  return {{"random", random}, {"loud", loud}, {"alternating", alternating}, {"everyByte", everyByte}};
}

class AdpcmDecode : public ::testing::TestWithParam<Pattern> {};

TEST_P(AdpcmDecode, EqualsSoxVox) {
  SKIP_WITHOUT_SOX();
  const std::string& codes = GetParam().bytes;
  const std::vector<int16_t> expected = SoxVox(codes);
  // Checked before the contents: two samples per code byte, so the 40000 random bytes must give
  // 80000 samples.
  ASSERT_EQ(expected.size(), codes.size() * 2);
  EXPECT_EQ(Decode(codes), expected);
}

// The name becomes part of the test's name, so it must be unique and made of characters googletest
// accepts there.
INSTANTIATE_TEST_SUITE_P(Codes, AdpcmDecode, ::testing::ValuesIn(Patterns()),
                         [](const auto& info) { return std::string(info.param.name); });

// Ratio of signal power to error power in decibels; 20 dB means that the error has a hundredth of
// the signal's power. got must be at least as long as ref, whose length drives the loop.
double SnrDb(const std::vector<int16_t>& ref, const std::vector<int16_t>& got) {
  double signal = 0, noise = 0;
  for (size_t i = 0; i < ref.size(); ++i) {
    signal += double(ref[i]) * ref[i];
    noise += (double(ref[i]) - got[i]) * (double(ref[i]) - got[i]);
  }
  return 10 * std::log10(signal / noise);
}

TEST(AdpcmRoundTrip, TwoTonesKeepTwentyDb) {
  struct Level {
    double amplitude;
  };
  // The levels differ by a factor of 20 from top to bottom, so the step size has to adapt to loud
  // and quiet input alike. Halving the sum of the two sines keeps the peak within the amplitude.
  for (const Level level : {Level{12000}, Level{3000}, Level{600}}) {
    std::vector<int16_t> tones(16000);
    for (size_t i = 0; i < tones.size(); ++i)
      tones[i] = static_cast<int16_t>(level.amplitude * (std::sin(2 * M_PI * 697 * i / 8000.0) +
                                                         std::sin(2 * M_PI * 1209 * i / 8000.0)) / 2);
    const std::string codes = Encode(tones);
    ASSERT_EQ(codes.size(), tones.size() / 2);
    const std::vector<int16_t> back = Decode(codes);
    ASSERT_EQ(back.size(), tones.size());
    // The first milliseconds adapt the step; quality counts from then on.
    const std::vector<int16_t> ref(tones.begin() + 200, tones.end());
    // Both sides drop the same 200 samples, 25 ms, so that they stay aligned sample for sample.
    const std::vector<int16_t> got(back.begin() + 200, back.end());
    EXPECT_GE(SnrDb(ref, got), 20.0) << "amplitude " << level.amplitude;
  }
}

TEST(AdpcmRoundTrip, OddSampleCountEndsOnHighNibble) {
  const std::string codes = Encode({1000, 2000, 3000});
  ASSERT_EQ(codes.size(), 2u);
  // The third sample fills only the high half of the second byte; the unused low half must be
  // zero.
  EXPECT_EQ(codes[1] & 0x0F, 0);
}

TEST(AdpcmBlocks, OutputBytesRoundUpToWholeBlocks) {
  CCvt16LinTo4ADPCM enc;
  ASSERT_TRUE(enc.Open(kLinear, kAdpcm));
  long out = -1;
  // Ten bytes are five samples, or two and a half code bytes, which must round up to 3.
  ASSERT_TRUE(enc.OutputBytesFor(10, &out));
  EXPECT_EQ(out, 3);
  ASSERT_TRUE(enc.OutputBytesFor(0, &out));
  EXPECT_EQ(out, 0);
}

}  // namespace
