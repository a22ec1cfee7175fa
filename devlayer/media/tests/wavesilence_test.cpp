// Silence detection of wave recordings: which samples are silent, and when
// enough silent blocks in a row are silence, however the buffers fall.
#include <gtest/gtest.h>

#include <vector>

#include "wavesilence.h"

namespace {

WAVEFORMATEX Pcm(int bits, uint32_t rate = 8000, int channels = 1) {
  const uint16_t align = static_cast<uint16_t>(channels * bits / 8);
  return WAVEFORMATEX{WAVE_FORMAT_PCM, static_cast<uint16_t>(channels), rate, rate * align, align,
                      static_cast<uint16_t>(bits), 0};
}

TEST(WaveSilence, SamplesNearTheZeroLineAreSilent) {
  const std::vector<unsigned char> eight = {128, 133, 123, 134, 122, 0, 255};
  long frames = 0, silent = 0;
  ASSERT_EQ(CWaveSilenceDetector::CountSilent(Pcm(8), eight.data(), 7, &frames, &silent),
            CWaveSilenceDetector::Count::Ok);
  EXPECT_EQ(frames, 7);
  EXPECT_EQ(silent, 3);  // distance below 5 x 127 / 100 = 6
  const std::vector<int16_t> sixteen = {0, 1637, -1637, 1638, -1638, 32767};
  ASSERT_EQ(CWaveSilenceDetector::CountSilent(Pcm(16), sixteen.data(), 12, &frames, &silent),
            CWaveSilenceDetector::Count::Ok);
  EXPECT_EQ(frames, 6);
  EXPECT_EQ(silent, 3);
  WAVEFORMATEX mulaw = Pcm(8);
  mulaw.wFormatTag = WAVE_FORMAT_MULAW;
  EXPECT_EQ(CWaveSilenceDetector::CountSilent(mulaw, eight.data(), 7, &frames, &silent),
            CWaveSilenceDetector::Count::NotPcm);
  EXPECT_EQ(CWaveSilenceDetector::CountSilent(Pcm(24), eight.data(), 6, &frames, &silent),
            CWaveSilenceDetector::Count::BadBits);
}

// At 8 kHz a block is 12 frames and silent above 10 silent frames; one
// second of silence is 640 blocks, detected at the 641st.
TEST(WaveSilence, SilenceIsDetectedAfterTheMaximumSilenceWhateverTheBufferSize) {
  for (long buffer : {512L, 12L, 7L, 5000L}) {
    SCOPED_TRACE(buffer);
    CWaveSilenceDetector d;
    d.Start(Pcm(8), 1);
    long fed = 0;
    while (!d.Update(buffer, buffer) && fed < 100000) fed += buffer;
    fed += buffer;
    EXPECT_GE(fed, 641 * 12);
    EXPECT_LT(fed, 641 * 12 + buffer);
  }
}

TEST(WaveSilence, SoundResetsTheRunOfSilentBlocks) {
  CWaveSilenceDetector d;
  d.Start(Pcm(16), 1);
  for (int i = 0; i < 600; ++i) ASSERT_FALSE(d.Update(12, 12));
  ASSERT_FALSE(d.Update(12, 10));  // ten silent of twelve: not a silent block
  for (int i = 0; i < 640; ++i) ASSERT_FALSE(d.Update(12, 11)) << i;
  EXPECT_TRUE(d.Update(12, 12));
}

}  // namespace
