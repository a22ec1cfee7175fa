// Record streaming through the provider: the caller's audio as the client
// reads it, the states, the full buffer and the speech settings restored.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include "shim_fixture.h"
#include "sim/board.h"
#include "vendor/csp.h"
#include "vendor/csp_parms.h"
#include "vendor/voice.h"

namespace {

using namespace shimtest;

class Record : public ShimTest {
 protected:
  std::string ReadFor(size_t bytes) {
    std::string got;
    char buffer[700];
    Eventually([&] {
      int count = 0;
      EXPECT_EQ(provider->ReadRecording(buffer, sizeof buffer, &count, 0), NUANCE_OK);
      got.append(buffer, count);
      return got.size() >= bytes;
    });
    return got;
  }
  int CspValue(unsigned long id) {
    int value = -1;
    EXPECT_EQ(ec_getparm(OwnHandle(), id, &value), 0);
    return value;
  }
};

TEST_F(Record, TheClientReadsTheCallersAudio) {
  // Mu-law has two codes of silence; the board's coding keeps only one.
  std::string speech = Pattern(40000, 6);
  std::replace(speech.begin(), speech.end(), '\x7F', '\x7E');
  const std::string path = windir + "/caller.ulaw";
  std::ofstream(path, std::ios::binary) << speech;
  Caller("file:" + path + "@mulaw/8000");
  Open();
  int first = 0, second = 0;
  ASSERT_EQ(provider->StartRecording(&first, &second), NUANCE_OK);
  EXPECT_EQ(second, 100);
  EXPECT_EQ(provider->StartRecording(&first, &second), NUANCE_AUDIO_WRONG_STATE);
  const std::string got = ReadFor(12000);
  ASSERT_GE(got.size(), 12000u);
  // Somewhere into the caller's audio the stream began: what follows is his.
  const std::string window = got.substr(got.size() - 4000);
  EXPECT_NE(speech.find(window), std::string::npos);
  EXPECT_EQ(provider->StopRecording(), NUANCE_OK);
}

// -1 is the recogniser's "no route": the board has no transmitter there, so
// the channel is refused it and goes on hearing the caller.
TEST_F(Record, ATimeSlotOfMinusOneLeavesTheChannelHearingTheCaller) {
  std::string speech = Pattern(40000, 9);
  std::replace(speech.begin(), speech.end(), '\x7F', '\x7E');
  const std::string path = windir + "/caller.ulaw";
  std::ofstream(path, std::ios::binary) << speech;
  Caller("file:" + path + "@mulaw/8000");
  Open();
  EXPECT_EQ(provider->SetParameter("audio.Dialogic_Orvel.ListenToTimeSlot", "-1"), NUANCE_BAD_PARAMETER);
  EXPECT_NE(Reports().find(" Could not listen to timeslot -1"), std::string::npos);
  int first = 0, second = 0;
  ASSERT_EQ(provider->StartRecording(&first, &second), NUANCE_OK);
  const std::string got = ReadFor(8000);
  ASSERT_GE(got.size(), 8000u);
  EXPECT_NE(speech.find(got.substr(got.size() - 4000)), std::string::npos);
}

TEST_F(Record, ReadingNeedsARecording) {
  Open();
  char buffer[16];
  int count = -1;
  EXPECT_EQ(provider->ReadRecording(buffer, sizeof buffer, &count, 0), NUANCE_AUDIO_WRONG_STATE);
  EXPECT_EQ(count, 0);
  char value[8] = "xxxxxxx";
  EXPECT_EQ(provider->GetParameter("audio.custom.Other", value, sizeof value), NUANCE_BAD_PARAMETER);
  EXPECT_STREQ(value, "");
}

TEST_F(Record, AClientThatStopsReadingLosesTheAudioBeyondTheBuffer) {
  Caller("tone:700:60000");
  Open();
  int first = 0, second = 0;
  ASSERT_EQ(provider->StartRecording(&first, &second), NUANCE_OK);
  ASSERT_TRUE(Eventually([&] { return Reports().find("Record buffer full, some data lost") != std::string::npos; }));
  // The fixture's board runs 20 times real time: the caller's 8 bytes a
  // millisecond come 160 a millisecond. 50 ms more of him (8,000 bytes) is
  // what a full buffer must not keep.
  constexpr long kBytesPerMs = 8 * 20;
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // He goes on talking while the buffer is read, and what he says then may
  // come too, with one transfer under way.
  const auto start = std::chrono::steady_clock::now();
  std::string got;
  char buffer[1000];
  for (int count = 1; count > 0 && got.size() < 32768;) {
    ASSERT_EQ(provider->ReadRecording(buffer, sizeof buffer, &count, 0), NUANCE_OK);
    got.append(buffer, count);
  }
  const long reading =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LE(got.size(), 8192u + 512u + kBytesPerMs * reading) << "read in " << reading << " ms";
  char value[4] = "xxx";
  EXPECT_EQ(provider->GetParameter("audio.custom.RecordMsecsDropped", value, sizeof value), NUANCE_OK);
  EXPECT_STREQ(value, "0");
}

struct TapCase {
  const char* family;
  int tapAfter;
};

class RecordSettings : public Record, public testing::WithParamInterface<TapCase> {};

TEST_P(RecordSettings, StreamingSettingsHoldWhileRecordingAndAreRestoredAfter) {
  Board(GetParam().family);
  Open();
  int first = 0, second = 0;
  ASSERT_EQ(provider->StartRecording(&first, &second), NUANCE_OK);
  EXPECT_EQ(CspValue(DXCH_EC_TAP_LENGTH), 128);
  EXPECT_EQ(CspValue(ECCH_XFERBUFFERSIZE), 512);
  EXPECT_EQ(CspValue(ECCH_NLP), 1);
  EXPECT_EQ(CspValue(ECCH_VADINITIATED), 0);
  ASSERT_EQ(provider->StopRecording(), NUANCE_OK);
  EXPECT_EQ(CspValue(DXCH_EC_TAP_LENGTH), GetParam().tapAfter);
  EXPECT_EQ(CspValue(ECCH_XFERBUFFERSIZE), 16384);
  EXPECT_EQ(CspValue(ECCH_NLP), 0);
  EXPECT_EQ(CspValue(ECCH_VADINITIATED), 1);
  EXPECT_EQ(CspValue(ECCH_ECHOCANCELLER), 1);
}

INSTANTIATE_TEST_SUITE_P(Families, RecordSettings, testing::Values(TapCase{"dm3", 128}, TapCase{"d41", 48}),
                         [](const auto& info) { return std::string(info.param.family); });

}  // namespace
