// The Nuance 8 scanner: its warnings without the client's environment, and
// with it one recogniser per voice channel with barge-in and the defaults.
#include <cstdlib>

#include "../../../core/tests/layer_env.h"
#include "../../../core/tests/sim_libs.h"
#include "../src/nu8vrspeechchan.h"
#include "velim/nu8vrscanner.h"

namespace {

// Starts each test with a new profile and both environment variables set, so that a test needs to
// remove only the one it is about.
class Nu8VrScan : public LayerEnv {
 protected:
  void SetUp() override {
    LayerEnv::SetUp();
    velimtest::UseSimLibsFirst();
    ASSERT_TRUE(profile.Create());
    setenv("NUANCE", "/opt/nuance", 1);
    setenv("ORVELNUANCE8PACKAGE", "/srv/package", 1);
  }
  // The environment belongs to the whole process, so the variables are removed before another test
  // can see them.
  void TearDown() override {
    unsetenv("NUANCE");
    unsetenv("ORVELNUANCE8PACKAGE");
    LayerEnv::TearDown();
  }

  // One character per voice channel, '1' for barge-in: "01000100" makes eight channels, of which 1
  // and 5 support it.
  void Channels(const std::string& bargeIn) {
    ASSERT_TRUE(profile.SetTechInt(TECHTYPE_R4DxMedia, REGID_DevCount, static_cast<int>(bargeIn.size())));
    for (size_t i = 0; i < bargeIn.size(); ++i)
      ASSERT_TRUE(profile.SetDevBool(TECHTYPE_R4DxMedia, static_cast<int>(i), REGID_R4DxSupportsBargeIn,
                                     bargeIn[i] == '1'));
  }

  // An entry that was not written reads as "", which is what the tests look for; "(none)" means
  // that the read itself failed.
  std::string DevStr(int i, REGID id) {
    char text[2048] = {};
    int needed = 0;
    return profile.GetDevStr(TECHTYPE_Nu8VR, i, id, text, sizeof text, &needed) ? text : "(none)";
  }
  std::string TechStr(REGID id) {
    char text[2048] = {};
    int needed = 0;
    return profile.GetTechStr(TECHTYPE_Nu8VR, id, text, sizeof text, &needed) ? text : "(none)";
  }

  CTechProfile profile;
};

TEST_F(Nu8VrScan, WithoutTheEnvironmentItWarnsAndWritesNothing) {
  struct Case {
    const char* unset;
    const char* warning;
  } cases[] = {{"NUANCE", "Nuance not installed"},
               {"ORVELNUANCE8PACKAGE", "Required environmental variable ORVELNUANCE8PACKAGE is missing"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unset);
    // Restarting the fixture gives each case an empty profile and both variables again, so the
    // second is not affected by what the first removed.
    TearDown();
    SetUp();
    Channels("11");
    unsetenv(c.unset);
    // Counted just before the scan, so that exactly one warning has to come from it.
    const int warnings = probe_->warnings;
    CNu8VrScanner scanner;
    EXPECT_TRUE(scanner.Scan(profile));
    EXPECT_EQ(probe_->warnings, warnings + 1);
    EXPECT_NE(LastText().find(c.warning), std::string::npos) << LastText();
    EXPECT_EQ(TechStr(REGID_NuanceSpeechChannelParams), "");
    EXPECT_EQ(DevStr(0, REGID_DevName), "");
  }
}

TEST_F(Nu8VrScan, ChannelsWithBargeInGetRecognisers) {
  Channels("01000100");
  CNu8VrScanner scanner;
  ASSERT_TRUE(scanner.Scan(profile)) << LastText();
  EXPECT_EQ(DevStr(0, REGID_DevName), "Nuance0");
  EXPECT_EQ(DevStr(1, REGID_DevName), "Nuance1");
  EXPECT_EQ(DevStr(1, REGID_Description), "Nuance 8.5 VR 1");
  // Two channels have barge-in, so there is no third recogniser.
  EXPECT_EQ(DevStr(2, REGID_DevName), "");
  int proxy[2] = {-1, -1};
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(profile.GetDevInt(TECHTYPE_Nu8VR, i, REGID_ProxyServerTechIndex, &proxy[i]));
  // Recognisers are numbered without gaps, while each proxy keeps the number of its voice channel:
  // device 0 uses channel 1 and device 1 uses channel 5.
  EXPECT_EQ(proxy[0], 1);
  EXPECT_EQ(proxy[1], 5);
  EXPECT_EQ(TechStr(REGID_NuanceSpeechChannelParams),
            "-package %ORVELNUANCE8PACKAGE% rm.Addresses=localhost  audio.Dialogic_Orvel.DebugLevel=5 "
            "client.NoSpeechTimeoutSecs=5.0 client.TooMuchSpeechTimeoutSecs=10.0 "
            "client.RecognizerTooSlowTimeoutSecs=30.0 client.MinPreSpeechSilenceSecs=0.1 config.RecClientPort=9200");
  EXPECT_EQ(TechStr(REGID_NuanceYesNoGrammar), ".YesNo");
  EXPECT_EQ(TechStr(REGID_NuanceAlphanumGrammar), ".AlphaDigit");
  EXPECT_FALSE(CNu8VrSpeechChanMgr::HasInstance()) << "the test manager is gone";
}

}  // namespace
