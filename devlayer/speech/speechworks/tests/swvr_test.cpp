// The SpeechWorks recogniser over the simulated dialog modules, its profile
// written by its own scanner; the splits of its parameters.
#include <cstdlib>
#include <fstream>

#include "../../../core/tests/sim_libs.h"
#include "../../../media/tests/speechdev_support.h"
#include "../../osr/tests/profile_dump.h"
#include "../src/swvr.h"
#include "../../osr/tests/param_access.h"
#include "sharedboard.h"
#include "sim/board.h"
#include "speech/speech_scenario.h"
#include "velim/swvrscanner.h"

namespace {

using devtest::PumpUntil;

// Runs one recogniser, device 0, against media device 0 as its proxy server. The profile comes
// from the real scanner, so these tests also depend on what the scanner writes.
class SpeechWorks : public mediatest::MediaFixture {
 protected:
  void SetUp() override {
    MediaFixture::SetUp();
    velimtest::UseSimLibsFirst();
    ASSERT_EQ(simboard::Configure("[Simulator]\nControl=off\n[Board1]\nKind=analog\nChannels=4\n"), "");
    // The simulator is scripted through free functions rather than an object of the fixture, so
    // each test starts by clearing the script.
    SpeechSimClear();
    manager.techs[TECHTYPE_SWVR] = {RESTYPE_VR, 0, 2};
    ASSERT_TRUE(scantest::Channels(profile, "0"));
    CSwVrScanner scanner;
    ASSERT_TRUE(scanner.Scan(profile));
    // These entries are written after the scan so that they stand whatever the scan put there.
    ASSERT_TRUE(profile.SetDevStr(TECHTYPE_R4DxMedia, 0, REGID_DialogicDevName, "dxxxB1C1"));
    ASSERT_TRUE(profile.SetDevInt(TECHTYPE_SWVR, 0, REGID_ProxyServerTechType, TECHTYPE_R4DxMedia));
    ASSERT_TRUE(profile.SetDevInt(TECHTYPE_SWVR, 0, REGID_ProxyServerTechIndex, 0));
  }

  void TearDown() override {
    CSharedDeviceMgr::Shutdown();
    MediaFixture::TearDown();
  }

  // Opens the media partner first and enters it in manager.open under its resource index, so that
  // it is in place before the recogniser opens. A partner that fails to open is deleted here and
  // gives null; once entered, it is left to the manager. A recogniser that is not Idle is reported
  // as a failure but still returned, so callers need check just for null.
  CSWVR* Open() {
    auto* proxy = new mediatest::FakeMedia(TECHTYPE_R4DxMedia);
    if (!proxy->Open(0, &proxyClient)) {
      delete proxy;
      return nullptr;
    }
    manager.open[{RESTYPE_Media, proxy->GetResIndex()}] = proxy;
    auto* dev = OpenDevice<CSWVR>(0);
    EXPECT_TRUE(!dev || dev->GetState() == DEVSTATE_Idle) << LastText();
    return dev;
  }

  // Gives the text of the sole hypothesis, which has index 1, not 0. Any other count comes back as
  // text, so the caller's comparison fails with the number in its message; a count never filled in
  // shows as -1.
  std::string Hypothesis(CSWVR& dev) {
    int count = -1;
    EXPECT_TRUE(dev.GetHypoCount(&count));
    if (count != 1) return "(" + std::to_string(count) + " hypotheses)";
    char text[256] = {};
    int length = 0;
    EXPECT_TRUE(dev.GetHypoStr(1, text, sizeof text, &length)) << LastText();
    return text;
  }

  // Kept apart from monitor, whose changes the failure test reads as the recogniser's own.
  devtest::RecordingMonitor proxyClient;
};

TEST_F(SpeechWorks, TheDialogModuleAnswersWithTheUtterance) {
  CSWVR* dev = Open();
  ASSERT_NE(dev, nullptr) << LastText();
  ASSERT_TRUE(dev->StartSession()) << LastText();
  // The session start finishes while messages are pumped, so the device must be seen Idle again
  // before a recognition is started.
  ASSERT_TRUE(PumpUntil([&] { return dev->GetState() == DEVSTATE_Idle; })) << LastText();
  SpeechSimSay("", "four two seven one", 90, "value=4271 confidence_score=873");
  ASSERT_TRUE(dev->PlayAndRecogDigits(nullptr, 1, 8, "#")) << LastText();
  ASSERT_TRUE(PumpUntil([&] { return dev->GetState() == DEVSTATE_Idle; }, 10000));
  // The hypothesis is the scripted value, 4271, and not the spoken words; those are read below
  // through the field named literal.
  EXPECT_EQ(Hypothesis(*dev), "4271");
  int score = 0;
  ASSERT_TRUE(dev->GetHypoScore(1, &score)) << LastText();
  // The scripted confidence_score of 873 gives 873 / 10 = 87; the 90 passed to SpeechSimSay is not
  // what is reported.
  EXPECT_EQ(score, 87) << "per mille, truncated";
  char literal[64] = {};
  int length = 0;
  ASSERT_TRUE(dev->GetFieldValue("literal", literal, sizeof literal, &length)) << LastText();
  EXPECT_STREQ(literal, "four two seven one");
  ASSERT_TRUE(dev->EndSession()) << LastText();
}

TEST_F(SpeechWorks, AKindWithoutADialogIsRefused) {
  ASSERT_TRUE(profile.SetTechStr(TECHTYPE_SWVR, REGID_SwVrDigitsDialog, "n/a"));
  CSWVR* dev = Open();
  ASSERT_NE(dev, nullptr) << LastText();
  // The refusal comes from the call itself, so there is nothing to pump for and the device must
  // still be Idle.
  EXPECT_FALSE(dev->PlayAndRecogDigits(nullptr, 1, 8, "#"));
  ExpectError("SwVr", 82, "No dialog name defined for this recognition type");
  EXPECT_EQ(dev->GetState(), DEVSTATE_Idle);
}

TEST_F(SpeechWorks, ParametersAddressALoadedForm) {
  CSWVR* dev = Open();
  ASSERT_NE(dev, nullptr) << LastText();
  EXPECT_FALSE(paramtest::SetStr(*dev, REGID_SwVrLoadService, "STANDARD"));
  ExpectError("SWVRGS", 2, "There is no ';' in the given string (STANDARD).");
  // 600 characters exceed the limit of 518. The text has no ';' either, yet the size error is the
  // one expected.
  EXPECT_FALSE(paramtest::SetStr(*dev, REGID_SwVrLoadVocab, std::string(600, 'v').c_str()));
  ExpectError("SWVRGS", 1, "Max size = 518");
  // Form name and parameter id together form the address that the later SetInt and GetInt act on.
  // Naming a form that is not loaded succeeds; the missing form is noticed when a value is set.
  ASSERT_TRUE(paramtest::SetStr(*dev, REGID_SwVrModuleFormName, "order"));
  ASSERT_TRUE(paramtest::SetStr(*dev, REGID_SwVrParameterId, "NoSpeechTimeout"));
  EXPECT_FALSE(paramtest::SetInt(*dev, REGID_SwVrSetInt, 100));
  ExpectError("SwVr", 15, "Could not get dialog handle for form order.");
  // The part before the first ';' is the form's name, so this load creates the form "order"
  // addressed above. The address is still in force, and the same SetInt now succeeds without
  // repeating it.
  ASSERT_TRUE(paramtest::SetStr(*dev, REGID_SwVrLoadForm, "order;STANDARD;Standard_ALTdmDigits")) << LastText();
  ASSERT_TRUE(paramtest::SetInt(*dev, REGID_SwVrSetInt, 1500)) << LastText();
  int value = 0;
  ASSERT_TRUE(paramtest::GetInt(*dev, REGID_SwVrGetInt, &value)) << LastText();
  EXPECT_EQ(value, 1500);
}

// The dialog module scripted to fail or to be busy: the error, the device
// back to Idle with the failure told to its client, and the next recognition
// working; a slow module still answers.
TEST_F(SpeechWorks, EngineFailuresEndTheRecognitionAndLeaveTheDeviceUsable) {
  struct Case {
    const char* function;
    int status;
    // The number of the expected error within the "SwVr" error group; both module statuses lead to
    // the same one.
    int code;
  } cases[] = {
      {"ALTdmModuleExecute", ALTdm_EXECUTE_RESULT_ALREADY_EXECUTING, 31},
      {"ALTdmModuleExecute", ALTdm_EXECUTE_RESULT_INVALID_PARAMETER, 31},
  };
  CSWVR* dev = Open();
  ASSERT_NE(dev, nullptr) << LastText();
  ASSERT_TRUE(dev->StartSession()) << LastText();
  ASSERT_TRUE(PumpUntil([&] { return dev->GetState() == DEVSTATE_Idle; })) << LastText();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.function + std::string(" ") + std::to_string(c.status));
    SpeechSimClear();
    SpeechSimFail(c.function, c.status, 1);
    // The start is accepted even though the module is scripted to fail. The failure arrives during
    // the pumping, so the error is read after the device is Idle again.
    ASSERT_TRUE(dev->PlayAndRecogDigits(nullptr, 1, 8, "#")) << LastText();
    ASSERT_TRUE(PumpUntil([&] { return dev->GetState() == DEVSTATE_Idle; }, 10000));
    EXPECT_EQ(LastError(), FileToHelpIndex("SwVr", c.code)) << LastText();
    // This must stop the test when there are no changes, since back() on an empty container is
    // undefined.
    ASSERT_FALSE(monitor.changes.empty());
    EXPECT_FALSE(monitor.changes.back().success);
    // Removes the scripted failure before the retry, which runs in the same session to show that
    // no new StartSession is needed.
    SpeechSimClear();
    SpeechSimSay("", "four two", 90, "value=42");
    ASSERT_TRUE(dev->PlayAndRecogDigits(nullptr, 1, 8, "#")) << LastText();
    ASSERT_TRUE(PumpUntil([&] { return dev->GetState() == DEVSTATE_Idle; }, 10000));
    EXPECT_TRUE(monitor.changes.back().success);
    EXPECT_EQ(Hypothesis(*dev), "42");
  }
  // The delay keeps the module busy while the state is read right after the start, and 400 stays
  // far below the 10000 allowed for the wait.
  SpeechSimDelay("ALTdmModuleExecute", 400, 1);
  SpeechSimSay("", "seven", 90, "value=7");
  ASSERT_TRUE(dev->PlayAndRecogDigits(nullptr, 1, 8, "#")) << LastText();
  EXPECT_EQ(dev->GetState(), DEVSTATE_Recognizing);
  ASSERT_TRUE(PumpUntil([&] { return dev->GetState() == DEVSTATE_Idle; }, 10000));
  EXPECT_EQ(Hypothesis(*dev), "7");
}

}  // namespace
