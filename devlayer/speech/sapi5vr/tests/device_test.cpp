// The recogniser device on a simulated voice channel: the caller's audio is
// espeak-ng speech on the channel's line, the device records it after the
// prompt (half duplex) and the recogniser hears it.
#include <chrono>
#include <cstdlib>
#include <functional>
#include <fstream>

#include "../../../media/tests/speechdev_support.h"
#include "../src/sapi5vr.h"
#include "sharedboard.h"
#include "../../../core/tests/sim_libs.h"
#include "sim/board.h"
#include "spoken_audio.h"
#include "velim/streammgr.h"

namespace {

using devtest::PumpUntil;
using sapi5vrtest::MulawSilence;
using sapi5vrtest::SpokenMulaw;

// The caller's silence before speaking, and the device's wait for speech
// after the prompt: room for a late start on a loaded machine.
constexpr int kLeadMs = 1500;
constexpr int kPostPromptMs = 8000;

// The order must follow the REGIDs from REGID_Sapi5VRYesNoResource on, because SetUp finds each id
// by adding the index: Digits.xml, at index 2, goes to that id plus 2.
constexpr const char* kGrammarNames[] = {"YesNo.xml", "Digit.xml", "Digits.xml", "Int.xml", "Date.xml",
                                         "Time.xml",  "Phonenum.xml", "Alpha.xml", "Alphanum.xml", "Money.xml"};

// Sets up a profile with one half-duplex recogniser device whose proxy is voice channel dxxxB1C1
// on a simulated board. A test that needs the caller's audio calls Open, then Connect, and feeds
// the line with CallerSays.
class Sapi5VRDevice : public mediatest::MediaFixture {
 protected:
  static void SetUpTestSuite() {
    mediatest::MediaFixture::SetUpTestSuite();
    velimtest::UseSimLibsFirst();
  }

  void SetUp() override {
    MediaFixture::SetUp();
    velimtest::UseSimLibsFirst();
    velimtest::WriteFile(Path("simboard.ini"), "[Simulator]\nControl=off\n[Board1]\nKind=analog\nChannels=4\n");
    setenv("QEL_SIMBOARD", Path("simboard.ini").c_str(), 1);
    manager.techs[TECHTYPE_Sapi5VR] = {RESTYPE_VR, 0, 2};
    // Without the variable the grammar files are expected in the working directory.
    const std::string dir = std::getenv("QEL_SAPI5VR_GRAMMARS") ? std::getenv("QEL_SAPI5VR_GRAMMARS") : ".";
    for (int k = 0; k < 10; ++k)
      ASSERT_TRUE(profile.SetTechStr(TECHTYPE_Sapi5VR, static_cast<REGID>(REGID_Sapi5VRYesNoResource + k),
                                     (dir + "/" + kGrammarNames[k]).c_str()));
    // Longer than the 5000 ms the scanner writes; the two speeds below are the same as the
    // scanner's.
    ASSERT_TRUE(profile.SetTechInt(TECHTYPE_Sapi5VR, REGID_Sapi5VRPostPromptSilenceMs, kPostPromptMs));
    ASSERT_TRUE(profile.SetTechInt(TECHTYPE_Sapi5VR, REGID_Sapi5VRResponseSpeed, 150));
    ASSERT_TRUE(profile.SetTechInt(TECHTYPE_Sapi5VR, REGID_Sapi5VRComplexResponseSpeed, 3000));
    ASSERT_TRUE(profile.SetDevStr(TECHTYPE_R4DxMedia, 0, REGID_DialogicDevName, "dxxxB1C1"));
    // Together with the index below, this makes R4Dx media device 0 the proxy, which is the one
    // Open puts in place.
    ASSERT_TRUE(profile.SetDevInt(TECHTYPE_Sapi5VR, 0, REGID_ProxyServerTechType, TECHTYPE_R4DxMedia));
    ASSERT_TRUE(profile.SetDevInt(TECHTYPE_Sapi5VR, 0, REGID_ProxyServerTechIndex, 0));
    ASSERT_TRUE(profile.SetDevStr(TECHTYPE_Sapi5VR, 0, REGID_Sapi5VRDuplex, "Half"));
    for (REGID id : {REGID_AudioFormatCoding, REGID_AudioFormatSamplesPerSecond, REGID_AudioFormatBitsPerSample,
                     REGID_AudioFormatChannelCount})
      ASSERT_TRUE(profile.SetDevInt(TECHTYPE_Sapi5VR, 0, id, 0));
    // A short prompt of silence, as the channel plays it.
    velimtest::WriteFile(Path("prompt.vox"), MulawSilence(300));
  }

  // The caller's line rings, the channel answers, and the caller says 'audio'.
  void CallerSays(const std::string& audio) {
    velimtest::WriteFile(Path("caller.vox"), audio);
    // The suffix tells the simulator how to read the headerless file. An empty answer means
    // success, so a failure shows its text in the assertion.
    ASSERT_EQ(simboard::Source(1, "file:" + Path("caller.vox") + "@mulaw/8000"), "");
  }

  // The voice channel's media device stands in front of it as the proxy.
  CSapi5VR* Open() {
    // The fake has to be open and entered in the manager's table before the recogniser device is
    // opened, since the profile names it as proxy. If it can't be opened, it is deleted here and
    // never entered.
    auto* proxy = new mediatest::FakeMedia(TECHTYPE_R4DxMedia);
    if (!proxy->Open(0, &proxyClient)) {
      delete proxy;
      return nullptr;
    }
    manager.open[{RESTYPE_Media, proxy->GetResIndex()}] = proxy;
    auto* dev = OpenDevice<CSapi5VR>(0);
    // Null passes too, so that the test's own ASSERT_NE reports a failed open together with the
    // last error text.
    EXPECT_TRUE(!dev || dev->GetState() == DEVSTATE_Idle);
    return dev;
  }

  // The board lives as long as the process: a line answered before stays so.
  void Connect(CSapi5VR&) {
    // If an earlier test left the line answered, the reply says so and there is nothing more to
    // do. Otherwise the line rings, and the code below takes it off the hook.
    const std::string ring = simboard::Ring(1, {});
    if (ring.find("is connected") != std::string::npos) return;
    ASSERT_EQ(ring, "");
    PumpUntil([] { return simboard::Status().find("ringing") != std::string::npos; }, 3000);
    int h = -1;
    CSharedDevice* shared = nullptr;
    // The shared device is borrowed just for its handle. EV_SYNC makes dx_sethook wait until the
    // hook has changed, so the line is answered before Close gives the device back.
    ASSERT_TRUE(CSharedDeviceMgr::GetDevice(SHAREDDEV_Voice, "dxxxB1C1", &shared));
    ASSERT_TRUE(shared->GetHandle(&h));
    ASSERT_EQ(dx_sethook(h, DX_OFFHOOK, EV_SYNC), 0);
    shared->Close();
  }

  void OpenPrompt(mediatest::StreamRef& ref) {
    ASSERT_TRUE(CStreamMgr::OpenFile(&ref.s, Path("prompt.vox").c_str(), FILETYPE_Raw,
                                     CDataFormat(CODING_Mulaw, 8000, 8, 1), false));
  }

  // A count other than one becomes a text such as "(0 hypotheses)", which lets tests compare a
  // missing result with the same equality as a recognised one. Hypotheses are numbered from 1.
  std::string Hypothesis(CSapi5VR& dev) {
    int count = -1;
    EXPECT_TRUE(dev.GetHypoCount(&count));
    if (count != 1) return "(" + std::to_string(count) + " hypotheses)";
    char text[1024] = {};
    int length = 0;
    EXPECT_TRUE(dev.GetHypoStr(1, text, sizeof text, &length));
    return text;
  }

  devtest::RecordingMonitor proxyClient;

  void TearDown() override {
    CSharedDeviceMgr::Shutdown();
    MediaFixture::TearDown();
  }
};

using Recognise = std::function<bool(CSapi5VR&, const CStream*)>;

// What the caller says, how the recognition is started, and the text that Hypothesis should then
// give.
struct CallCase {
  const char* spoken;
  Recognise recognise;
  const char* expected;
};

TEST_F(Sapi5VRDevice, CallerSpeechBecomesTheResult) {
  // The last case speaks three digits where the limits are 4 and 6, so the recognition has to end
  // without a hypothesis.
  const CallCase cases[] = {
      {"yes", [](CSapi5VR& d, const CStream* p) { return d.PlayAndRecogYesNo(p, "#"); }, "yes"},
      {"one two three four", [](CSapi5VR& d, const CStream* p) { return d.PlayAndRecogDigits(p, 1, 8, "#"); },
       "1234"},
      {"one two three", [](CSapi5VR& d, const CStream* p) { return d.PlayAndRecogDigits(p, 4, 6, "#"); },
       "(0 hypotheses)"},
  };
  CSapi5VR* dev = Open();
  ASSERT_NE(dev, nullptr) << LastText();
  Connect(*dev);
  // One device and one answered line serve all cases, so each recognition must be back at Idle
  // before the next one starts.
  for (const CallCase& c : cases) {
    const std::string speech = SpokenMulaw(c.spoken);
    ASSERT_FALSE(speech.empty());
    mediatest::StreamRef prompt;
    OpenPrompt(prompt);
    ASSERT_TRUE(c.recognise(*dev, prompt.s)) << c.spoken << ": " << LastText();
    // The caller's line plays in real time: speech that began before the
    // device listens would be lost, so it starts well after the prompt.
    CallerSays(MulawSilence(kLeadMs) + speech + MulawSilence(3000));
    // Starting returned at once with the recognition still running; pumping messages then carries
    // it to Idle.
    EXPECT_EQ(dev->GetState(), DEVSTATE_Recognizing);
    ASSERT_TRUE(PumpUntil([&] { return dev->GetState() == DEVSTATE_Idle; }, 20000)) << c.spoken;
    EXPECT_EQ(Hypothesis(*dev), c.expected) << c.spoken;
  }
}

TEST_F(Sapi5VRDevice, SilenceEndsAfterThePostPromptSilence) {
  CSapi5VR* dev = Open();
  ASSERT_NE(dev, nullptr) << LastText();
  Connect(*dev);
  // Ten seconds of silence outlast the 300 ms prompt and the 8000 ms wait, so the source doesn't
  // run dry first.
  CallerSays(MulawSilence(10000));
  mediatest::StreamRef prompt;
  OpenPrompt(prompt);
  // Taken before the start, so the measured time covers the whole prompt and wait: at least 300 +
  // 8000 = 8300 ms, which leaves 1700 ms before the pump below gives up.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(dev->PlayAndRecogYesNo(prompt.s, "#")) << LastText();
  ASSERT_TRUE(PumpUntil([&] { return dev->GetState() == DEVSTATE_Idle; }, 10000));
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(kPostPromptMs + 300)) << "prompt, then the post-prompt silence";
  EXPECT_EQ(Hypothesis(*dev), "(0 hypotheses)");
  int score = 0;
  // With no hypotheses even the first index is out of range.
  EXPECT_FALSE(dev->GetHypoScore(1, &score));
  ExpectError("Sapi5VR", 88, "HypoIndex function argument is out of range");
}

// Connect isn't needed, because each start is refused and the device has to stay Idle.
TEST_F(Sapi5VRDevice, RecognitionsThatCannotStart) {
  CSapi5VR* dev = Open();
  ASSERT_NE(dev, nullptr) << LastText();
  EXPECT_FALSE(dev->PlayAndRecogYesNo(nullptr, "#")) << "a prompt is required";
  EXPECT_EQ(dev->GetState(), DEVSTATE_Idle);
  mediatest::StreamRef prompt;
  OpenPrompt(prompt);
  // 300 characters exceed the limit of 260 named in the error text.
  EXPECT_FALSE(dev->PlayAndRecogGrammar(prompt.s, std::string(300, 'g').c_str(), "#"));
  ExpectError("Sapi5VR", 99, "Path to grammar is too long.  260 characters is the maximum.");
  EXPECT_EQ(dev->GetState(), DEVSTATE_Idle);
  bool supported = true;
  EXPECT_TRUE(dev->IsDTMFSupported(&supported));
  EXPECT_FALSE(supported);
}

TEST_F(Sapi5VRDevice, ProxyMustBeAVoiceChannel) {
  // Breaks a single entry of the otherwise valid profile, so the failed open can be put down to
  // the proxy's type.
  ASSERT_TRUE(profile.SetDevInt(TECHTYPE_Sapi5VR, 0, REGID_ProxyServerTechType, TECHTYPE_SimMedia));
  // Noted just before the open, so errors reported during set-up don't count.
  const int errors = probe->errors;
  EXPECT_EQ(OpenDevice<CSapi5VR>(0), nullptr);
  EXPECT_GT(probe->errors, errors);
}

}  // namespace
