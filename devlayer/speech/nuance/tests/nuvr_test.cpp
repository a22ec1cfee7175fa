// The SpeechObjects recogniser in a real Java virtual machine, against the
// stand-in bridge classes: devices share the machine, the channel is opened
// with the expanded parameters, recognitions pass their template's words
// and end by the worker's event, results and engine parameters.
#include <cstdlib>

#include "../src/nuvr.h"
#include "java_support.h"

namespace {

// The position is the offset from REGID_NuanceYesNoObject, so the order matters. Two classes
// appear twice because neighbouring ids share a class and can differ in their parameter template.
constexpr const char* kObjects[] = {"nuance.so.SOYesNo",         "nuance.so.SOSimpleDigitString",
                                    "nuance.so.SOSimpleDigitString", "nuance.so.SOQuantity",
                                    "nuance.so.SODate",          "nuance.so.SOTime",
                                    "nuance.so.SONATelephoneNumber", "nuance.so.SOAlphaDigitString",
                                    "nuance.so.SOAlphaDigitString", "nuance.so.SOUSCurrency"};

class NuVRDevice : public javatest::JavaFixture {
 protected:
  void SetUp() override {
    JavaFixture::SetUp();
    if (IsSkipped()) return;
    setenv("ORVELNUANCEPACKAGE", "/srv/so/package", 1);
    const TECHTYPE t = TECHTYPE_NuVR;
    manager.techs[t] = {RESTYPE_VR, 0, dxtest::kChannels};
    for (int k = 0; k < 10; ++k) {
      // Adding k to the first id relies on the ten object ids, and likewise the ten parameter ids,
      // being consecutive.
      ASSERT_TRUE(profile.SetTechStr(t, static_cast<REGID>(REGID_NuanceYesNoObject + k), kObjects[k]));
      // Index 2 alone gets a template. The digit test expects setNumberDigits, which shows that a
      // recognition with a minimum and a maximum uses this entry.
      ASSERT_TRUE(profile.SetTechStr(t, static_cast<REGID>(REGID_NuanceYesNoParams + k), k == 2 ? "setNumberDigits %m" : ""));
    }
    ASSERT_TRUE(profile.SetTechStr(t, REGID_NuanceGrammarParams, "grammar %%here"));
    // One variable is set above and the other is not: the expected log shows the first replaced
    // and %NO_SUCH_VARIABLE% passed on unchanged.
    ASSERT_TRUE(profile.SetTechStr(t, REGID_NuanceSpeechChannelParams,
                                   "-package %ORVELNUANCEPACKAGE% rm.Addresses=localhost %NO_SUCH_VARIABLE%"));
    for (REGID id : {REGID_NuanceNativeStackSize, REGID_NuanceJavaStackSize, REGID_NuanceMinHeapSize,
                     REGID_NuanceMaxHeapSize})
      ASSERT_TRUE(profile.SetTechInt(t, id, 0));
    for (int i = 0; i < dxtest::kChannels; ++i) {
      ASSERT_TRUE(profile.SetDevInt(t, i, REGID_ProxyServerTechType, TECHTYPE_R4DxMedia));
      ASSERT_TRUE(profile.SetDevInt(t, i, REGID_ProxyServerTechIndex, i));
    }
  }

  // Starts no session, since one test needs a device that is open but has none yet.
  CNuVR* OpenRecogniser(int index) {
    if (!Open(index)) return nullptr;
    return OpenDevice<CNuVR>(index);
  }

  // StartSession returning true is not the end of the start; waiting keeps its completion apart
  // from that of the recognition that follows.
  bool StartSession(CNuVR* dev) { return dev->StartSession() && WaitIdle(dev); }
};

TEST_F(NuVRDevice, TwoDevicesShareOneMachineAndOpenTheirChannels) {
  CNuVR* first = OpenRecogniser(0);
  ASSERT_NE(first, nullptr) << LastText();
  CNuVR* second = OpenRecogniser(1);
  ASSERT_NE(second, nullptr) << LastText();
  // Checked before a session starts: opening the two devices is enough to bring up the machine,
  // and the second adds none.
  EXPECT_EQ(javavm::MachineCount(), 1);
  EXPECT_NE(javavm::Machine(), nullptr);
  ASSERT_TRUE(StartSession(first)) << LastText();
  ASSERT_TRUE(StartSession(second)) << LastText();
  EXPECT_TRUE(first->IsChannelOpen());
  EXPECT_EQ(TakeCalls(),
            "OpenSpeechChannel 0 audio.Device=dxxxB1C1 -package /srv/so/package rm.Addresses=localhost "
            "%NO_SUCH_VARIABLE%\n"
            "OpenSpeechChannel 1 audio.Device=dxxxB1C2 -package /srv/so/package rm.Addresses=localhost "
            "%NO_SUCH_VARIABLE%");
  // A second start finds the channel open and calls nothing.
  ASSERT_TRUE(first->StartSession());
  // Even with nothing to open, the second start must still bring the device back to idle.
  EXPECT_TRUE(WaitIdle(first));
  EXPECT_EQ(TakeCalls(), "");
}

TEST_F(NuVRDevice, RecognitionPassesTheTemplatesWordsAndReadsTheResult) {
  CNuVR* dev = OpenRecogniser(0);
  ASSERT_NE(dev, nullptr) << LastText();
  // Tried before StartSession on purpose; the same call succeeds further down once the session is
  // up.
  EXPECT_FALSE(dev->PlayAndRecogDigits(nullptr, 3, 5, "#"));
  EXPECT_NE(LastText().find("VR Session must be started before recognition"), std::string::npos) << LastText();
  ASSERT_TRUE(StartSession(dev)) << LastText();
  TakeCalls();
  Script("GetResultString", "4 2 7");
  ASSERT_TRUE(dev->PlayAndRecogDigits(nullptr, 3, 5, "#")) << LastText();
  ASSERT_TRUE(WaitIdle(dev));
  EXPECT_TRUE(monitor.changes.back().success);
  // The minimum 3 fills %m. The maximum 5 does not show up because this template has no %M.
  EXPECT_EQ(TakeCalls(),
            "SetStringParam 0 audio.Dialogic_Orvel.ListenToTimeSlot -1\n"
            "InvokeSpeechObject 0 nuance.so.SOSimpleDigitString [setNumberDigits|3]");
  char text[64] = {};
  int length = 0, count = 0, score = 0;
  // Hypotheses count from 1, so with one result index 2 is refused below.
  ASSERT_TRUE(dev->GetHypoStr(1, text, sizeof text, &length)) << LastText();
  EXPECT_STREQ(text, "4 2 7");
  ASSERT_TRUE(dev->GetHypoCount(&count));
  EXPECT_EQ(count, 1);
  // No confidence from the engine: its rejection threshold stands in.
  bool pending = false;
  // The text is split at the equals sign into parameter name and value. Setting 45 makes the score
  // below recognisable as the threshold.
  ASSERT_TRUE(dev->SetStr(REGID_NuanceSetIntParam, "rec.ConfidenceRejectionThreshold=45", &pending)) << LastText();
  ASSERT_TRUE(dev->GetHypoScore(1, &score)) << LastText();
  EXPECT_EQ(score, 45);
  EXPECT_FALSE(dev->GetHypoScore(2, &score));
  EXPECT_NE(LastText().find("Hypothesis index out of range"), std::string::npos);
  // The grammar kind: the caller's class, "%%" as one sign.
  ASSERT_TRUE(dev->PlayAndRecogGrammar(nullptr, "my.Grammar", "#")) << LastText();
  ASSERT_TRUE(WaitIdle(dev));
  // The template "grammar %%here" arrives as a pair: the word before the blank, then its argument
  // after the bar.
  EXPECT_NE(TakeCalls().find("InvokeSpeechObject 0 my.Grammar [grammar|%here]"), std::string::npos);
}

TEST_F(NuVRDevice, ResultCodesAndAbortEndTheRecognition) {
  CNuVR* dev = OpenRecogniser(0);
  ASSERT_NE(dev, nullptr) << LastText();
  ASSERT_TRUE(StartSession(dev)) << LastText();
  // Result code 4 still ends the recognition and leaves the device idle, but the last change
  // reports no success and the message gives the reason.
  Script("InvokeResult", "4");
  ASSERT_TRUE(dev->PlayAndRecogYesNo(nullptr, "#"));
  ASSERT_TRUE(WaitIdle(dev));
  EXPECT_FALSE(monitor.changes.back().success);
  EXPECT_NE(LastText().find("Maximum errors exceeded during recognition"), std::string::npos) << LastText();
  // The scripted result is put back to 0, so that code 4 does not carry into the abort case. The
  // invocation then runs for 60000, far beyond the 5000 waited.
  Script("InvokeResult", "0");
  Script("InvokeMs", "60000");
  ASSERT_TRUE(dev->PlayAndRecogYesNo(nullptr, "#"));
  ASSERT_TRUE(dev->Abort());
  ASSERT_TRUE(WaitIdle(dev, 5000)) << "the abort made the invocation return";
  EXPECT_NE(TakeCalls().find("AbortSpeechChannel 0"), std::string::npos);
}

TEST_F(NuVRDevice, EngineParametersByIdentifier) {
  CNuVR* dev = OpenRecogniser(0);
  ASSERT_NE(dev, nullptr) << LastText();
  bool pending = false;
  ASSERT_TRUE(dev->SetStr(REGID_NuanceSetBoolParam, "client.Flag=TRUE", &pending)) << LastText();
  ASSERT_TRUE(dev->SetStr(REGID_NuanceSetStringParam, "client.Prompt=hello world", &pending)) << LastText();
  ASSERT_TRUE(dev->SetStr(REGID_NuanceSetFloatParam, "rec.Threshold=0.5", &pending)) << LastText();
  // A boolean travels as an integer, TRUE becoming 1, and a string value ends at the first blank,
  // so "hello world" is passed as "hello".
  EXPECT_EQ(TakeCalls(),
            "SetIntParam 0 client.Flag 1\nSetStringParam 0 client.Prompt hello\nSetFloatParam 0 rec.Threshold 0.5");
  EXPECT_FALSE(dev->SetStr(REGID_NuanceSetBoolParam, "client.Flag=yes", &pending));
  EXPECT_NE(LastText().find("Invalid value found in parameter string"), std::string::npos);
  // Reading takes two steps: this call selects the parameter by name, then GetStr fetches its
  // value.
  ASSERT_TRUE(dev->SetStr(REGID_NuanceParam, "client.Prompt", &pending));
  char text[16] = {};
  int length = 0;
  // A size of 0 asks for the length alone and succeeds. The answer 6 is the five letters of
  // "hello" plus the terminator.
  ASSERT_TRUE(dev->GetStr(REGID_NuanceGetStringParam, text, 0, &length, &pending)) << LastText();
  EXPECT_EQ(length, 6);
  ASSERT_TRUE(dev->GetStr(REGID_NuanceGetStringParam, text, sizeof text, &length, &pending));
  EXPECT_STREQ(text, "hello");
  // The limit is tested from both sides: 128 characters are refused and 127 accepted, which with
  // the terminator fill 128 bytes.
  EXPECT_FALSE(dev->SetStr(REGID_NuanceYesNoObject, std::string(128, 'c').c_str(), &pending));
  EXPECT_NE(LastText().find("String too long"), std::string::npos);
  EXPECT_TRUE(dev->SetStr(REGID_NuanceYesNoObject, std::string(127, 'c').c_str(), &pending));
  const int one[] = {0};
  // This overload takes a list of indexes and its length; the one index given is what the message
  // reports as (1).
  EXPECT_FALSE(dev->SetStr(REGID_NuanceParam, one, 1, "x", &pending));
  EXPECT_NE(LastText().find("Bad nr. input params (1)"), std::string::npos);
}

// A plain TEST without the fixture, as the expansion is a static function and needs neither device
// nor machine.
TEST(NuVRTemplate, CountsAndPercentSigns) {
  struct Case {
    const char* pattern;
    // With the counts 3 and 5, %m gives 3 and %M gives 5. A doubled sign becomes one, and an
    // unknown letter such as %x stays as written.
    const char* expected;
  } cases[] = {{"setNumberDigits %m", "setNumberDigits 3"},
               {"setMinDigits %m setMaxDigits %M", "setMinDigits 3 setMaxDigits 5"},
               {"100%% %x", "100% %x"},
               {"", ""}};
  for (const Case& c : cases) {
    char out[64];
    ASSERT_TRUE(CNuVR::ExpandParamTemplate(c.pattern, 3, 5, out, sizeof out));
    EXPECT_STREQ(out, c.expected);
  }
  char small[4];
  // The result "setNumberDigits 3" needs 18 bytes with its terminator; with 4 the call fails and
  // does not report a cut text as success.
  EXPECT_FALSE(CNuVR::ExpandParamTemplate("setNumberDigits %m", 3, 5, small, sizeof small));
}

}  // namespace
