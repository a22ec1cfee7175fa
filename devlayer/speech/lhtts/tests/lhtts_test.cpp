// The L&H RealSpeak device on a simulated voice channel with the simulated
// engine (espeak-ng speech): long texts start playing at 128 KiB and reach
// the channel whole, short ones play after the synthesis, the formats the
// engine cannot produce, speed and volume ranges, and the dictionaries.
#include <string>

#include "../../../dialogic/tests/dxmedia_support.h"
#include "../src/lhtts.h"
#include "velim/profileentry.h"

namespace {

using dxtest::DxFixture;
using mediatest::StreamRef;

// Pairs speech device i with voice channel i in the profile and gives each the format the channel
// plays. Tests that need another format overwrite it before they open the device.
class LHTtsDevice : public DxFixture {
 protected:
  void SetUp() override {
    DxFixture::SetUp();
    manager.techs[TECHTYPE_LHTTS] = {RESTYPE_TTS, 0, dxtest::kChannels};
    for (int i = 0; i < dxtest::kChannels; ++i) {
      ASSERT_TRUE(profile.SetDevInt(TECHTYPE_LHTTS, i, REGID_ProxyServerTechType, TECHTYPE_R4DxMedia));
      ASSERT_TRUE(profile.SetDevInt(TECHTYPE_LHTTS, i, REGID_ProxyServerTechIndex, i));
      Format(i, CODING_Mulaw, 8000, 8);
    }
    // Personality 0: the female voice of language 0.
    ASSERT_TRUE(profile.CdTech(TECHTYPE_LHTTS) && profile.CdDown(REGID_Personalities) &&
                profile.CdDown(ProfileNumber(0)) && profile.SetInt(REGID_LHTtsVoiceIndex, 0) &&
                profile.SetInt(REGID_LHTtsLanguageIndex, 0));
  }

  // Changes the profile only, so it has to run before OpenDevice. It returns void because the
  // ASSERT macros leave the function with a plain return.
  void Format(int i, CODING coding, int rate, int bits) {
    ASSERT_TRUE(profile.SetDevInt(TECHTYPE_LHTTS, i, REGID_AudioFormatCoding, coding));
    ASSERT_TRUE(profile.SetDevInt(TECHTYPE_LHTTS, i, REGID_AudioFormatSamplesPerSecond, rate));
    ASSERT_TRUE(profile.SetDevInt(TECHTYPE_LHTTS, i, REGID_AudioFormatBitsPerSample, bits));
    ASSERT_TRUE(profile.SetDevInt(TECHTYPE_LHTTS, i, REGID_AudioFormatChannelCount, 1));
  }

  // The voice channel is opened first, as the device is set up with it as its proxy server. Null
  // covers a failure at any step, so callers print LastText to tell which.
  CLHTts* OpenSpeaker(int index) {
    if (!Open(index)) return nullptr;
    auto* dev = OpenDevice<CLHTts>(index);
    if (dev && (!dev->SetPersonality("") || !WaitIdle(dev))) return nullptr;
    return dev;
  }

  // True means the device became idle, not that the speak went well; tests check the last state
  // change for success as well. The stream reference lives until the wait is over, because the
  // engine reads the text during the speak.
  bool Speak(CLHTts* dev, const std::string& text, const char* digits = "") {
    StreamRef s;
    if (!CStreamMgr::OpenStringStream(&s.s, text.c_str()) || !dev->Speak(*s, digits)) return false;
    return WaitIdle(dev, 60000);
  }
};

TEST_F(LHTtsDevice, LongTextStartsPlayingAtHalfTheBufferAndReachesTheChannelWhole) {
  CLHTts* dev = OpenSpeaker(0);
  ASSERT_NE(dev, nullptr) << LastText();
  EXPECT_EQ(dev->GetMode(), 2) << "no library location, no address: the local engine server";
  std::string text;
  // Twelve times 74 characters make 888. At 8000 bytes per second, the 128 KiB needed to start the
  // play already take about 16 seconds of speech, so a few words would not do.
  for (int i = 0; i < 12; ++i) text += "This sentence is spoken again and again to fill the buffer of the device. ";
  ASSERT_TRUE(Speak(dev, text)) << LastText();
  EXPECT_TRUE(monitor.changes.back().success);
  const long written = dev->AudioWritten();
  EXPECT_GT(written, CLHTts::kBufferSize) << "more than the buffer holds";
  EXPECT_GE(dev->BufferedAtPlayStart(), CLHTts::kPlayThreshold);
  // Together with the check above, this places the start between the threshold and the full
  // length. If the device waited for the whole synthesis, both numbers would be equal.
  EXPECT_LT(dev->BufferedAtPlayStart(), written) << "the play began before the synthesis ended";
  // A lower bound: it shows that no audio was lost on the way, and allows the channel to have sent
  // more than the device wrote.
  EXPECT_GE(static_cast<long>(simboard::Transmitted("dxxxB1C1").size()), written);
}

TEST_F(LHTtsDevice, ShortTextPlaysAfterTheSynthesis) {
  CLHTts* dev = OpenSpeaker(0);
  ASSERT_NE(dev, nullptr) << LastText();
  ASSERT_TRUE(Speak(dev, "Hello caller.")) << LastText();
  EXPECT_TRUE(monitor.changes.back().success);
  const long written = dev->AudioWritten();
  EXPECT_GT(written, 0);
  // Confirms that the text really is short enough for the case. Below the threshold OnDestination
  // never asks for the play, so the start must come from the end of the synthesis.
  EXPECT_LT(written, CLHTts::kPlayThreshold);
  EXPECT_EQ(dev->BufferedAtPlayStart(), written) << "played once all of it was there";
  EXPECT_GE(static_cast<long>(simboard::Transmitted("dxxxB1C1").size()), written);
}

TEST_F(LHTtsDevice, FormatsTheEngineCannotProduceFailTheOpen) {
  // (Errors 30 and 31; the device's removal reports after them.)
  struct Case {
    CODING coding;
    int rate, bits;
    const char* message;
  } cases[] = {
      {CODING_Alaw, 8000, 16, "an A-law format of 16 bits"},
      {CODING_Mulaw, 16000, 8, "a rate of 16000 samples/sec"},
  };
  // Each case uses a channel of its own, so what the first failed open leaves behind cannot
  // influence the second.
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Format(index, c.coding, c.rate, c.bits);
    // The channel itself has to open, which pins the failure on the next line to the speech
    // device.
    ASSERT_NE(Open(index), nullptr);
    EXPECT_EQ(OpenDevice<CLHTts>(index), nullptr);
    ++index;
  }
}

// Tries one value just outside each end, 0 for speed and 10 for volume, then sends a valid speed
// to the engine and reads it back.
TEST_F(LHTtsDevice, SpeedAndVolumeStayWithinOneToNine) {
  CLHTts* dev = OpenSpeaker(0);
  ASSERT_NE(dev, nullptr) << LastText();
  EXPECT_FALSE(dev->SetSpeed(0));
  EXPECT_NE(LastText().find("Speed should be 1 to 9, was 0"), std::string::npos) << LastText();
  EXPECT_FALSE(dev->SetVolume(10));
  EXPECT_NE(LastText().find("Volume should be between 1 and 9, was 10"), std::string::npos) << LastText();
  ASSERT_TRUE(dev->SetSpeed(7)) << LastText();
  int speed = 0;
  ASSERT_TRUE(dev->GetSpeed(&speed)) << LastText();
  EXPECT_EQ(speed, 7);
}

TEST_F(LHTtsDevice, DictionariesAreKnownByPath) {
  CLHTts* dev = OpenSpeaker(0);
  ASSERT_NE(dev, nullptr) << LastText();
  bool pending = false;
  // Nothing was loaded, so the lookup by path fails before the engine is called; the same goes for
  // enabling below.
  EXPECT_FALSE(dev->SetStr(REGID_LHTtsUnloadUsrDict, "/no/such.dct", &pending));
  EXPECT_NE(LastText().find("Dictionary path=/no/such.dct not found in hDict map."), std::string::npos) << LastText();
  EXPECT_FALSE(dev->SetStr(REGID_LHTtsEnableUsrDict, "/no/such.dct", &pending));
  // Starts with a character in it, so that an empty name later proves the call wrote the buffer.
  char name[128] = "x";
  int length = 0;
  ASSERT_TRUE(dev->GetStr(REGID_LHTtsGetG2PDictListFirst, name, sizeof name, &length, &pending)) << LastText();
  int total = -1;
  ASSERT_TRUE(dev->GetInt(REGID_LHTtsGetG2PDictTotal, &total, &pending));
  // How many dictionaries there are is up to the engine. Only for none is the first name known in
  // advance: an empty string.
  if (total == 0) {
    EXPECT_STREQ(name, "");
  }
  // These parameters take no input values, so a count of 1 is refused before any load is tried and
  // the file need not exist.
  const int one[] = {0};
  EXPECT_FALSE(dev->SetStr(REGID_LHTtsLoadUsrDict, one, 1, "/d.dct", &pending));
  EXPECT_NE(LastText().find("Bad nr. input params (1)"), std::string::npos) << LastText();
}

// The last value, 77, has no name of its own and comes back as a number in the fallback form.
TEST_F(LHTtsDevice, StatusValuesHaveTheirNames) {
  EXPECT_STREQ(CLHTts::StatusText(0), "TTS_SUCCESS");
  EXPECT_STREQ(CLHTts::StatusText(86), "TTS_E_ENGINE_NOT_FOUND");
  EXPECT_STREQ(CLHTts::StatusText(164), "TTS_E_INET_NOT_MODIFIED");
  EXPECT_STREQ(CLHTts::StatusText(77), "TTSRETVAL(77)");
}

}  // namespace
