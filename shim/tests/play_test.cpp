// Prompt play through the provider: what the channel transmitted, byte for
// byte, the start threshold, the padding of underruns and the end reported once.
#include <chrono>
#include <thread>

#include "shim_fixture.h"
#include "sim/board.h"

namespace {

using namespace shimtest;

class Play : public ShimTest {
 protected:
  // Feeds 'prompt' in pieces and ends it.
  void Feed(const std::string& prompt, size_t piece) {
    int first = 0, second = 0;
    ASSERT_EQ(provider->StartPlayback(&first, &second), NUANCE_OK);
    // The last piece may be shorter: 50000 bytes in pieces of 3000 make sixteen full ones and one
    // of 2000.
    for (size_t at = 0; at < prompt.size(); at += piece) {
      int accepted = 0;
      const int n = static_cast<int>(std::min(piece, prompt.size() - at));
      ASSERT_EQ(provider->WritePlayback(prompt.data() + at, n, 0, &accepted), NUANCE_OK);
      // A partly accepted piece fails the test, so the prompt must fit the play buffer as it
      // drains.
      ASSERT_EQ(accepted, n);
    }
    ASSERT_EQ(provider->EndPlayback(), NUANCE_OK);
  }
  // Calls ServiceEvents on each poll, because the tests count on it to deliver the done callback.
  bool PlayedOut() {
    return Eventually([&] {
      provider->ServiceEvents();
      return callbacks.PlayDoneCount() > 0;
    });
  }
};

TEST_F(Play, AShortPromptWaitsForTheEndAndPlaysExactly) {
  Open();
  const std::string prompt = Pattern(1000, 1);
  int first = 0, second = 0, accepted = 0;
  ASSERT_EQ(provider->StartPlayback(&first, &second), NUANCE_OK);
  ASSERT_EQ(provider->WritePlayback(prompt.data(), 1000, 0, &accepted), NUANCE_OK);
  EXPECT_EQ(accepted, 1000);
  // The condition never holds, so this only lets time pass in which a premature start would show.
  simboard::WaitUntil([] { return false; }, 200);
  EXPECT_EQ(simboard::Transmitted(kChannel), "") << "below the start threshold nothing plays";
  ASSERT_EQ(provider->EndPlayback(), NUANCE_OK);
  ASSERT_TRUE(PlayedOut());
  EXPECT_EQ(simboard::Transmitted(kChannel), prompt);
  EXPECT_EQ(callbacks.playDone, std::vector<int>{-1});
  // A further service call must not deliver the same end again.
  provider->ServiceEvents();
  EXPECT_EQ(callbacks.PlayDoneCount(), 1u) << "reported once";
}

TEST_F(Play, ALongPromptPlaysWholeInOrder) {
  Open();
  const std::string prompt = Pattern(50000, 2);
  Feed(prompt, 3000);
  ASSERT_TRUE(PlayedOut());
  const std::string sent = simboard::Transmitted(kChannel);
  // The board may have caught up with the client between two pieces.
  std::string unpadded;
  // Pattern never produces 0xFF, so dropping these bytes removes padding only and leaves the
  // prompt to compare.
  for (char c : sent)
    if (static_cast<unsigned char>(c) != 0xFF) unpadded += c;
  EXPECT_EQ(unpadded, prompt);
}

TEST_F(Play, ASlowClientsShortReadsArePaddedWithSilence) {
  // Debug level 1 lets progress lines through, which ShimProgress drops at 0; the underrun text is
  // looked for at the end.
  Open(kChannel, 1);
  const std::string prompt = Pattern(6000, 3);
  int first = 0, second = 0, accepted = 0;
  ASSERT_EQ(provider->StartPlayback(&first, &second), NUANCE_OK);
  // 5000 bytes are enough to start the play before EndPlayback, unlike the 1000 of the short
  // prompt.
  ASSERT_EQ(provider->WritePlayback(prompt.data(), 5000, 0, &accepted), NUANCE_OK);
  // Far more than 5000 bytes of board time pass before the rest comes.
  ASSERT_TRUE(Eventually([] { return simboard::Transmitted(kChannel).size() > 8000; }));
  ASSERT_EQ(provider->WritePlayback(prompt.data() + 5000, 1000, 0, &accepted), NUANCE_OK);
  ASSERT_EQ(provider->EndPlayback(), NUANCE_OK);
  ASSERT_TRUE(PlayedOut());
  const std::string sent = simboard::Transmitted(kChannel);
  ASSERT_GT(sent.size(), 8000u);
  EXPECT_EQ(sent.substr(0, 5000), prompt.substr(0, 5000));
  // Finds where the last 1000 bytes begin; all between byte 5000 and there must be padding. If
  // they begin at 9000, the test wants 4000 bytes of 0xFF and 10000 bytes in all.
  const size_t rest = sent.find(prompt.substr(5000));
  ASSERT_NE(rest, std::string::npos);
  EXPECT_EQ(sent.substr(5000, rest - 5000), std::string(rest - 5000, '\xFF'));
  EXPECT_EQ(sent.size(), rest + 1000) << "nothing after the end of the prompt";
  EXPECT_NE(Reports().find("due to buffer underrun."), std::string::npos);
}

TEST_F(Play, TheBufferTakesWhatFitsAndOnlyWhileReceiving) {
  Open();
  const std::string big = Pattern(140000, 4);
  // Starts at -1 so that the 0 expected below proves the refused write set it.
  int accepted = -1, first = 0, second = 0;
  EXPECT_EQ(provider->WritePlayback(big.data(), 10, 0, &accepted), NUANCE_AUDIO_WRONG_STATE);
  EXPECT_EQ(accepted, 0);
  EXPECT_EQ(provider->EndPlayback(), NUANCE_AUDIO_WRONG_STATE);
  ASSERT_EQ(provider->StartPlayback(&first, &second), NUANCE_OK);
  EXPECT_EQ(second, 100);
  EXPECT_EQ(provider->StartPlayback(&first, &second), NUANCE_AUDIO_WRONG_STATE);
  ASSERT_EQ(provider->WritePlayback(big.data(), static_cast<int>(big.size()), 0, &accepted), NUANCE_OK);
  // Of the 140000 bytes offered 131072 fit; the other 8928 are not taken, and the call still
  // succeeds.
  EXPECT_EQ(accepted, 131072);
  int played = -1;
  EXPECT_EQ(provider->StopPlayback(&played), NUANCE_OK);
  // Stopping ends the receiving state as well, so a late write is refused just as before the
  // start.
  EXPECT_EQ(provider->WritePlayback(big.data(), 10, 0, &accepted), NUANCE_AUDIO_WRONG_STATE);
  provider->ServiceEvents();
  EXPECT_EQ(callbacks.PlayDoneCount(), 0u) << "a stopped play is not reported";
}

// The channel going away under a running play and stream: the next calls
// fail with 101 and the release neither hangs nor crashes.
TEST_F(Play, AChannelLostMidStreamFailsTheNextCalls) {
  Caller("tone:700:60000");
  Open();
  int first = 0, second = 0, accepted = 0;
  ASSERT_EQ(provider->StartRecording(&first, &second), NUANCE_OK);
  ASSERT_EQ(provider->StartPlayback(&first, &second), NUANCE_OK);
  const std::string prompt = Pattern(8000, 5);
  ASSERT_EQ(provider->WritePlayback(prompt.data(), 8000, 0, &accepted), NUANCE_OK);
  // Takes the board away while both directions run, so the stops below meet a channel that no
  // longer answers.
  simboard::Reset();
  int played = 0;
  EXPECT_EQ(provider->StopPlayback(&played), NUANCE_AUDIO_FAILED);
  EXPECT_EQ(provider->StopRecording(), NUANCE_AUDIO_FAILED);
  // Released here so that a hang or crash counts against this test; it clears the pointer, and
  // TearDown's own Release then does nothing.
  Release();
}

}  // namespace
