// The voice channel's own timers: the pauses of a cadenced tone and the
// delay before an abort stops the channel.
#include <chrono>

#include "dxmedia_support.h"
#include "velim/tone.h"

using namespace dxtest;

namespace {

// Plays cadenced tones and a long raw voice file on simulated channels, then judges the result by
// the bytes the board captured and by steady-clock time from Abort to idle. A test must pump
// events until the play has reached the point it wants to disturb, because the timers and state
// changes only show up while events are pumped.
class DxTiming : public DxFixture {};

// A refused cadence fails the test through EXPECT but the tone is still returned. The off time is
// in hundredths of a second, so Cadence(3, 1000) pauses ten seconds between bursts.
CTone Cadence(int repetitions, int offHundredths) {
  CTone tone;
  EXPECT_TRUE(tone.SetSingleCadence(440, 0, -10, 10, 0, offHundredths, 0, repetitions));
  return tone;
}

TEST_F(DxTiming, CadencedToneSoundsEachBurst) {
  CR4DxMedia* dev = Open(0);
  ASSERT_NE(dev, nullptr) << LastText();
  ASSERT_TRUE(RunToIdle([&] { return dev->PlayTone(Cadence(1, 5), ""); })) << LastText();
  const size_t one = simboard::Transmitted(ChannelName(0)).size();
  ASSERT_GT(one, 0u);
  // Captures add up over plays; without clearing, the second reading would be 1 + 3 = 4 bursts.
  simboard::ClearCaptures();
  ASSERT_TRUE(RunToIdle([&] { return dev->PlayTone(Cadence(3, 5), ""); })) << LastText();
  EXPECT_EQ(simboard::Transmitted(ChannelName(0)).size(), 3 * one) << "three bursts, two pauses";
  EXPECT_EQ(dev->GetSubState(), DEVSUBSTATE_None);
}

TEST_F(DxTiming, AbortInACadencePauseEndsThePlayAtOnce) {
  CR4DxMedia* dev = Open(0);
  ASSERT_NE(dev, nullptr) << LastText();
  ASSERT_TRUE(dev->PlayTone(Cadence(3, 1000), "")) << LastText();
  // Waiting for the pause makes the count below one finished burst and lands the abort on the
  // timer.
  ASSERT_TRUE(devtest::PumpUntil([&] { return dev->GetSubState() == DEVSUBSTATE_DxxCadenceTimerOn; }));
  const size_t burst = simboard::Transmitted(ChannelName(0)).size();
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(dev->Abort()) << LastText();
  ASSERT_TRUE(WaitIdle(dev, 2000));
  // The pause lasts ten seconds, so one second is met only if the abort cuts it short.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
  EXPECT_EQ(dev->GetSubState(), DEVSUBSTATE_None);
  devtest::PumpFor(100);
  EXPECT_EQ(simboard::Transmitted(ChannelName(0)).size(), burst) << "no further burst";
}

TEST_F(DxTiming, AbortStopsThePlayAfterItsDelay) {
  struct Case {
    int delayMs;
  } cases[] = {{0}, {300}};
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delayMs);
    CR4DxMedia* dev = Open(index);
    ASSERT_NE(dev, nullptr) << LastText();
    bool pending = false;
    ASSERT_TRUE(dev->SetInt(REGID_R4DxMediaPreStopAbortDelay, c.delayMs, &pending));
    // 60 seconds of audio: far longer than the test.
    StreamRef s = RawFile("long" + std::to_string(index) + ".vox", mediatest::Pattern(480000));
    ASSERT_TRUE(dev->Play(*s, "")) << LastText();
    // Audio must be flowing, so that the abort meets a running play.
    ASSERT_TRUE(devtest::PumpUntil([&] { return !simboard::Transmitted(ChannelName(index)).empty(); }));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(dev->Abort()) << LastText();
    EXPECT_EQ(dev->GetState(), DEVSTATE_Aborting);
    ASSERT_TRUE(WaitIdle(dev, 3000));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(c.delayMs));
    EXPECT_LT(simboard::Transmitted(ChannelName(index)).size(), 480000u);
    // The next case gets a fresh channel, so its capture starts empty and no earlier delay setting
    // carries over.
    ++index;
  }
}

}  // namespace
