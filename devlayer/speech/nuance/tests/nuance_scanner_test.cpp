// The SpeechObjects and Vocalizer scanners against the stand-in bridge in a
// real Java virtual machine: devices and defaults when the bridge answers,
// warnings and nothing written when it does not.
#include <cstdlib>

#include "../../../core/tests/layer_env.h"
#include "../src/javavm.h"
#include "velim/nuttsscanner.h"
#include "velim/nuvrscanner.h"
#include "velim/profileentry.h"

namespace {

// Gives the tests a fresh profile with eight voice channels, of which 2 and 5 support barge-in,
// and a package path in the environment.
class NuanceScan : public LayerEnv {
 protected:
  void SetUp() override {
    LayerEnv::SetUp();
    // Skipping here keeps the test body from running, as a scan without the library could not
    // reach the bridge.
    if (!javavm::LoadLibrary()) GTEST_SKIP() << "no libjvm.so: set JAVA_HOME or Velim.INI [Java] LibJvm";
    ASSERT_TRUE(profile.Create());
    setenv("ORVELNUANCEPACKAGE", "/srv/so/package", 1);
    ASSERT_TRUE(profile.SetTechInt(TECHTYPE_R4DxMedia, REGID_DevCount, 8));
    for (int i = 0; i < 8; ++i)
      ASSERT_TRUE(profile.SetDevBool(TECHTYPE_R4DxMedia, i, REGID_R4DxSupportsBargeIn, i == 2 || i == 5));
  }
  void TearDown() override {
    // The variable belongs to the whole process, so leaving it set would carry over into later
    // tests.
    unsetenv("ORVELNUANCEPACKAGE");
    LayerEnv::TearDown();
  }

  // A negative device reads the technology's shared settings. A failed read gives "", so a missing
  // entry and an empty one look the same to the tests.
  std::string Str(TECHTYPE tech, int device, REGID id) {
    char text[512] = {};
    int needed = 0;
    const bool ok = device < 0 ? profile.GetTechStr(tech, id, text, sizeof text, &needed)
                               : profile.GetDevStr(tech, device, id, text, sizeof text, &needed);
    return ok ? text : "";
  }

  CTechProfile profile;
};

TEST_F(NuanceScan, SpeechObjectsRecognisersForBargeInChannels) {
  CNuVrScanner scanner;
  ASSERT_TRUE(scanner.Scan(profile)) << LastText();
  EXPECT_EQ(Str(TECHTYPE_NuVR, 0, REGID_DevName), "NuanceSO0") << LastText();
  EXPECT_EQ(Str(TECHTYPE_NuVR, 1, REGID_DevName), "NuanceSO1");
  EXPECT_EQ(Str(TECHTYPE_NuVR, 1, REGID_Description), "Nuance Speech Objects VR 1");
  // An empty name for a third recogniser shows that the six channels without barge-in were passed
  // over.
  EXPECT_EQ(Str(TECHTYPE_NuVR, 2, REGID_DevName), "");
  int proxy = -1;
  ASSERT_TRUE(profile.GetDevInt(TECHTYPE_NuVR, 1, REGID_ProxyServerTechIndex, &proxy));
  // Recogniser 1 must point at channel 5, its voice channel's index, and not at its own number.
  EXPECT_EQ(proxy, 5);
  EXPECT_EQ(Str(TECHTYPE_NuVR, -1, REGID_NuanceDigitsParams), "setNumberDigits %m");
  // The first 52 characters end right after "localhost", so the test does not depend on the
  // settings that follow.
  EXPECT_EQ(Str(TECHTYPE_NuVR, -1, REGID_NuanceSpeechChannelParams).substr(0, 52),
            "-package %ORVELNUANCEPACKAGE% rm.Addresses=localhost");
}

TEST_F(NuanceScan, WithoutThePackageTheScanWarnsAndWritesNothing) {
  unsetenv("ORVELNUANCEPACKAGE");
  const int warnings = probe_->warnings;
  CNuVrScanner scanner;
  ASSERT_TRUE(scanner.Scan(profile));
  // One warning is for the missing package and one for the engine not being detected. Scan still
  // returns true, so the warnings and the empty device name are what show the outcome.
  EXPECT_EQ(probe_->warnings, warnings + 2);
  EXPECT_NE(LastText().find("Nuance SpeechObjects not detected."), std::string::npos) << LastText();
  EXPECT_EQ(Str(TECHTYPE_NuVR, 0, REGID_DevName), "");
  CNuTTSScanner tts;
  ASSERT_TRUE(tts.Scan(profile));
  EXPECT_NE(LastText().find("Nuance Vocalizer not detected."), std::string::npos) << LastText();
  EXPECT_EQ(Str(TECHTYPE_NuTTS, 0, REGID_DevName), "");
}

TEST_F(NuanceScan, VocalizerDevicesForEveryChannelAndTwelveVoices) {
  CNuTTSScanner scanner;
  ASSERT_TRUE(scanner.Scan(profile)) << LastText();
  EXPECT_EQ(Str(TECHTYPE_NuTTS, 0, REGID_DevName), "NuTTS0") << LastText();
  // Device 7 exists although channel 7 has no barge-in, so the Vocalizer scan does not filter on
  // it.
  EXPECT_EQ(Str(TECHTYPE_NuTTS, 7, REGID_DevName), "NuTTS7");
  int count = 0;
  ASSERT_TRUE(profile.GetTechInt(TECHTYPE_NuTTS, REGID_PersonalityCount, &count));
  EXPECT_EQ(count, 12);
  char name[32] = {};
  int needed = 0;
  // The Cd calls move the profile's current position, which GetStr then reads from; the && keeps
  // them in order and stops at the first failure.
  ASSERT_TRUE(profile.CdTech(TECHTYPE_NuTTS) && profile.CdDown(REGID_Personalities) &&
              profile.CdDown(ProfileNumber(10)) && profile.GetStr(REGID_NuTTSResourceName, name, sizeof name, &needed));
  EXPECT_STREQ(name, "AnneMarie");
}

}  // namespace
