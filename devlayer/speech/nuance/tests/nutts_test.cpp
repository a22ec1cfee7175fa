// The Vocalizer device in a real Java virtual machine, against the stand-in
// bridge class: a speech opens the channel, selects the personality's
// resource and speaks; a terminating digit on the voice channel aborts it;
// what Vocalizer cannot do fails with its fixed texts.
#include <cstdlib>

#include "../src/nutts.h"
#include "java_support.h"
#include "velim/profileentry.h"
#include "velim/streammgr.h"

namespace {

using mediatest::StreamRef;

// Device i is proxied by media channel i, which is why device 0 logs dxxxB1C1 as its audio device.
// The helpers report failure by null or false, so a test asserts on the result and prints
// LastText().
class NuTTSDevice : public javatest::JavaFixture {
 protected:
  void SetUp() override {
    JavaFixture::SetUp();
    // A skip in the base SetUp returns from that function alone, so this one has to check for it
    // and stop too.
    if (IsSkipped()) return;
    setenv("ORVELNUANCEPACKAGE", "/srv/so/package", 1);
    manager.techs[TECHTYPE_NuTTS] = {RESTYPE_TTS, 0, dxtest::kChannels};
    // The channel parameters are filed under TECHTYPE_NuVR, yet the speech device's logged
    // OpenSpeechChannel line carries them expanded.
    ASSERT_TRUE(profile.SetTechStr(TECHTYPE_NuVR, REGID_NuanceSpeechChannelParams, "-package %ORVELNUANCEPACKAGE%"));
    // The steps depend on their order: SetStr names no path, so the calls before it must first
    // have moved to personality 0.
    ASSERT_TRUE(profile.CdTech(TECHTYPE_NuTTS) && profile.CdDown(REGID_Personalities) &&
                profile.CdDown(ProfileNumber(0)) && profile.SetStr(REGID_NuTTSResourceName, "Jessica"));
    for (int i = 0; i < dxtest::kChannels; ++i) {
      ASSERT_TRUE(profile.SetDevInt(TECHTYPE_NuTTS, i, REGID_ProxyServerTechType, TECHTYPE_R4DxMedia));
      ASSERT_TRUE(profile.SetDevInt(TECHTYPE_NuTTS, i, REGID_ProxyServerTechIndex, i));
    }
  }

  CNuTTS* OpenSpeaker(int index) {
    if (!Open(index)) return nullptr;
    auto* dev = OpenDevice<CNuTTS>(index);
    // Waiting here keeps the end of the personality change from being taken for the end of a later
    // speech.
    if (dev && (!dev->SetPersonality("") || !WaitIdle(dev))) return nullptr;
    return dev;
  }

  bool StartSpeaking(CNuTTS* dev, const char* text, const char* digits) {
    StreamRef s;
    return CStreamMgr::OpenStringStream(&s.s, text) && dev->Speak(*s, digits);
  }

  // The caller's line answered, so that its keys reach the channel.
  void Connect() {
    const std::string ring = simboard::Ring(1, {});
    // A line connected earlier needs no second ring; any other non-empty answer fails the
    // assertion below.
    if (ring.find("is connected") != std::string::npos) return;
    ASSERT_EQ(ring, "");
    devtest::PumpUntil([] { return simboard::Status().find("ringing") != std::string::npos; }, 3000);
    int h = -1;
    CSharedDevice* shared = nullptr;
    ASSERT_TRUE(CSharedDeviceMgr::GetDevice(SHAREDDEV_Voice, "dxxxB1C1", &shared));
    ASSERT_TRUE(shared->GetHandle(&h));
    ASSERT_EQ(dx_sethook(h, DX_OFFHOOK, EV_SYNC), 0);
    shared->Close();
  }
};

TEST_F(NuTTSDevice, SpeaksWithThePersonalitysResourceAndReturnsToIdle) {
  CNuTTS* dev = OpenSpeaker(0);
  ASSERT_NE(dev, nullptr) << LastText();
  EXPECT_EQ(dev->GetResourceName(), "Jessica");
  // Drops whatever opening the device logged, so that the comparison below covers the speech
  // alone.
  TakeCalls();
  ASSERT_TRUE(StartSpeaking(dev, "hello caller", "#")) << LastText();
  ASSERT_TRUE(WaitIdle(dev));
  EXPECT_TRUE(monitor.changes.back().success);
  EXPECT_EQ(TakeCalls(),
            "OpenSpeechChannel 0 audio.Device=dxxxB1C1 -package /srv/so/package\n"
            "SetStringParam 0 tts.ResourceName Jessica\nSpeak 0 hello caller\nCloseSpeechChannel 0");
  long chars = 0;
  ASSERT_TRUE(dev->GetSpeakElapsedChars(&chars)) << LastText();
  // "hello caller" counts 5 + 1 + 6 = 12 characters, the blank included.
  EXPECT_EQ(chars, 12);
}

TEST_F(NuTTSDevice, ATerminatingDigitAbortsTheSpeech) {
  CNuTTS* dev = OpenSpeaker(0);
  ASSERT_NE(dev, nullptr) << LastText();
  Connect();
  // 60000 outlasts both waits below (1500 and 10000), so an idle device can be put down to the
  // digit and not to the end of the text.
  Script("SpeakMs", "60000");
  ASSERT_TRUE(StartSpeaking(dev, "a long announcement", "5")) << LastText();
  ASSERT_EQ(simboard::Dtmf(1, "7"), "");
  EXPECT_FALSE(WaitIdle(dev, 1500)) << "7 is no terminating digit";
  ASSERT_EQ(simboard::Dtmf(1, "5"), "");
  ASSERT_TRUE(WaitIdle(dev, 10000));
  EXPECT_NE(TakeCalls().find("AbortSpeechChannel 0"), std::string::npos);
  long chars = 0;
  // The aborted speech gives no character count; the call fails with its own text instead of
  // returning a partial number.
  EXPECT_FALSE(dev->GetSpeakElapsedChars(&chars));
  EXPECT_NE(LastText().find("only supported once speech has been completed without interruption"),
            std::string::npos);
}

TEST_F(NuTTSDevice, SpeedAndVolumeAreRefused) {
  CNuTTS* dev = OpenSpeaker(0);
  ASSERT_NE(dev, nullptr) << LastText();
  int value = 0;
  EXPECT_FALSE(dev->GetSpeed(&value));
  EXPECT_NE(LastText().find("does not support the querying of a TTS Server's default speed."), std::string::npos);
  EXPECT_FALSE(dev->SetVolume(3));
  EXPECT_NE(LastText().find("dynamic modification of a TTS Server's default volume."), std::string::npos);
}

}  // namespace
