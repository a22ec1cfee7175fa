// The OSR recogniser on a simulated voice channel with continuous speech
// processing: the caller's audio streams to the simulated endpointer and
// recogniser while the prompt plays, and the scenario's utterance becomes
// the XML result.
#include <cstdlib>

#include "../../../core/tests/sim_libs.h"
#include "../../../media/tests/speechdev_support.h"
#include "../src/osrresult.h"
#include "../src/osrvr.h"
#include "../src/osrvrspeechchan.h"
#include "param_access.h"
#include "sharedboard.h"
#include "sim/board.h"
#include "speech/speech_scenario.h"
#include "velim/streammgr.h"

namespace {

using devtest::PumpUntil;

// The order is part of the data: SetUp stores entry k under REGID_OsrYesNoGrammar + k. The
// alphanum address appears twice because two neighbouring ids share it.
constexpr const char* kGrammars[] = {"builtin:grammar/boolean", "builtin:grammar/digits?maxlength=1",
                                     "builtin:grammar/digits",  "builtin:grammar/number",
                                     "builtin:grammar/date",    "builtin:grammar/time",
                                     "builtin:grammar/phone",   "builtin:grammar/alphanum",
                                     "builtin:grammar/alphanum", "builtin:grammar/currency"};

// Sets up one simulated analog board with four channels, a profile for OSR device 0 and a media
// device as its proxy on channel dxxxB1C1. A test opens the device, connects a call, scripts line
// audio and words, then starts a recognition and pumps events until the device is idle.
class OsrDevice : public mediatest::MediaFixture {
 protected:
  void SetUp() override {
    MediaFixture::SetUp();
    velimtest::UseSimLibsFirst();
    velimtest::WriteFile(Path("simboard.ini"), "[Simulator]\nControl=off\n[Board1]\nKind=analog\nChannels=4\nCsp=all\n");
    setenv("QEL_SIMBOARD", Path("simboard.ini").c_str(), 1);
    ASSERT_EQ(simboard::Configure(velimtest::ReadFile(Path("simboard.ini"))), "");
    // Simulator scripts outlive a single test, so they are cleared before each one.
    SpeechSimClear();
    manager.techs[TECHTYPE_OsrVR] = {RESTYPE_VR, 0, 2};
    // Relies on the ten grammar ids being consecutive and in the order of kGrammars.
    for (int k = 0; k < 10; ++k)
      ASSERT_TRUE(profile.SetTechStr(TECHTYPE_OsrVR, static_cast<REGID>(REGID_OsrYesNoGrammar + k), kGrammars[k]));
    ASSERT_TRUE(profile.SetTechStr(TECHTYPE_OsrVR, REGID_OsrAudioFormat, "muLaw"));
    ASSERT_TRUE(profile.SetTechStr(TECHTYPE_OsrVR, REGID_OsrWordSpottingMode, "magic_word"));
    ASSERT_TRUE(profile.SetTechInt(TECHTYPE_OsrVR, REGID_OsrDefaultGrammarWeight, 100));
    ASSERT_TRUE(profile.SetTechInt(TECHTYPE_OsrVR, REGID_OsrParallelGrammarWeight, 100));
    ASSERT_TRUE(profile.SetTechInt(TECHTYPE_OsrVR, REGID_OsrWordSpotGrammarWeight, 1000));
    ASSERT_TRUE(profile.SetDevStr(TECHTYPE_R4DxMedia, 0, REGID_DialogicDevName, "dxxxB1C1"));
    // Ties OSR device 0 to media device 0, the one Open registers as the proxy; the voice channel
    // named above is the one Connect answers.
    ASSERT_TRUE(profile.SetDevInt(TECHTYPE_OsrVR, 0, REGID_ProxyServerTechType, TECHTYPE_R4DxMedia));
    ASSERT_TRUE(profile.SetDevInt(TECHTYPE_OsrVR, 0, REGID_ProxyServerTechIndex, 0));
    // A mu-law prompt of 4 s of quiet noise.
    velimtest::WriteFile(Path("prompt.vox"), std::string(32000, '\x7e'));
  }

  void TearDown() override {
    // The shared voice devices are closed before the base fixture takes down what it set up.
    CSharedDeviceMgr::Shutdown();
    MediaFixture::TearDown();
  }

  COsrVR* Open() {
    auto* proxy = new mediatest::FakeMedia(TECHTYPE_R4DxMedia);
    // The proxy has to be open and known to the manager before the OSR device is opened, because
    // the profile refers to it. A null result means that one of the two could not be opened.
    if (!proxy->Open(0, &proxyClient)) {
      delete proxy;
      return nullptr;
    }
    manager.open[{RESTYPE_Media, proxy->GetResIndex()}] = proxy;
    auto* dev = OpenDevice<COsrVR>(0);
    EXPECT_TRUE(!dev || dev->GetState() == DEVSTATE_Idle);
    return dev;
  }

  // The caller's line rings and the channel answers it.
  int Connect() {
    EXPECT_EQ(simboard::Ring(1, {}), "");
    // Waits up to 3 seconds for the ring to show in the board's status, so that the channel is not
    // answered before the call is there.
    PumpUntil([] { return simboard::Status().find("ringing") != std::string::npos; }, 3000);
    int h = -1;
    CSharedDevice* shared = nullptr;
    EXPECT_TRUE(CSharedDeviceMgr::GetDevice(SHAREDDEV_Voice, "dxxxB1C1", &shared));
    EXPECT_TRUE(shared->GetHandle(&h));
    // Synchronous, so the line is off-hook when the call returns and audio can follow.
    EXPECT_EQ(dx_sethook(h, DX_OFFHOOK, EV_SYNC), 0);
    shared->Close();
    return h;
  }

  void OpenPrompt(mediatest::StreamRef& ref) {
    // The format must match the bytes SetUp wrote: the file is raw and has no header to tell it.
    ASSERT_TRUE(CStreamMgr::OpenFile(&ref.s, Path("prompt.vox").c_str(), FILETYPE_Raw,
                                     CDataFormat(CODING_Mulaw, 8000, 8, 1), false));
  }

  // Joins the hypotheses with a bar, so two of them read "a|b" and none gives an empty text. Their
  // index starts at 1.
  std::string Hypotheses(COsrVR& dev) {
    // Starting at -1 keeps the loop from running if the count cannot be read.
    int count = -1;
    EXPECT_TRUE(dev.GetHypoCount(&count));
    std::string all;
    for (int n = 1; n <= count; ++n) {
      char text[256] = {};
      int length = 0;
      EXPECT_TRUE(dev.GetHypoStr(n, text, sizeof text, &length));
      all += (n > 1 ? "|" : "") + std::string(text);
    }
    return all;
  }

  // The proxy is opened with the address of this monitor, so it is a member and not a local of
  // Open.
  devtest::RecordingMonitor proxyClient;
};

TEST_F(OsrDevice, DigitsAreCutToTheLongestAllowed) {
  COsrVR* dev = Open();
  ASSERT_NE(dev, nullptr) << LastText();
  Connect();
  // The tone between the two silences stands for the caller's speech; what was said comes from
  // SpeechSimSay. The long silence after it lets the end of speech be found.
  ASSERT_EQ(simboard::Source(1, "silence:300,tone:700:900,silence:4000"), "");
  SpeechSimSay("", "one two three four five six seven eight", 90, "SWI_meaning=\"12345678\"");
  mediatest::StreamRef prompt;
  OpenPrompt(prompt);
  // At least 4 and at most 6 digits: the eight spoken ones, "12345678", come back as "123456".
  ASSERT_TRUE(dev->PlayAndRecogDigits(prompt.s, 4, 6, "#")) << LastText();
  EXPECT_EQ(dev->GetState(), DEVSTATE_Recognizing);
  ASSERT_TRUE(PumpUntil([&] { return dev->GetState() == DEVSTATE_Idle; }, 15000)) << LastText();
  EXPECT_EQ(Hypotheses(*dev), "123456");
  int score = 0;
  EXPECT_TRUE(dev->GetHypoScore(1, &score));
  EXPECT_EQ(score, 90);
  // There is one hypothesis, so index 2 is the first one out of range.
  EXPECT_FALSE(dev->GetHypoScore(2, &score));
  ExpectError("OsrVr", 19, "Hypothesis index out of range");
}

TEST_F(OsrDevice, SpeechDuringThePromptStopsIt) {
  COsrVR* dev = Open();
  ASSERT_NE(dev, nullptr) << LastText();
  const int h = Connect();
  // Empties the record of sent audio, so that the size checked at the end belongs to this prompt
  // alone.
  simboard::ClearCaptures();
  ASSERT_EQ(simboard::Source(1, "silence:500,tone:700:900,silence:4000"), "");
  SpeechSimSay("", "yes", 95, "");
  mediatest::StreamRef prompt;
  OpenPrompt(prompt);
  ASSERT_TRUE(dev->PlayAndRecogYesNo(prompt.s, "#")) << LastText();
  ASSERT_TRUE(PumpUntil([&] { return dev->GetState() == DEVSTATE_Idle; }, 15000)) << LastText();
  EXPECT_EQ(Hypotheses(*dev), "yes");
  // The bit says that playing was ended by a stop request, not by the end of the data.
  EXPECT_EQ(ATDX_TERMMSK(h) & TM_USRSTOP, TM_USRSTOP) << "the prompt was stopped";
  // The whole prompt is 32000 bytes, one byte per sample, so fewer sent bytes mean that it was cut
  // short.
  EXPECT_LT(simboard::Transmitted("dxxxB1C1").size(), 32000u) << "the prompt did not play to its end";
}

TEST_F(OsrDevice, SilenceGivesNoHypothesisAndTheXmlSaysSo) {
  COsrVR* dev = Open();
  ASSERT_NE(dev, nullptr) << LastText();
  Connect();
  char xml[2048] = {};
  int needed = 0;
  ASSERT_TRUE(paramtest::GetStr(*dev, REGID_OsrGetXmlResult, xml, sizeof xml, &needed)) << LastText();
  EXPECT_STREQ(xml, "") << "nothing before the first recognition";
  // Setting an engine parameter takes two steps: this id stores the name, and the next call
  // supplies the value for it.
  ASSERT_TRUE(paramtest::SetStr(*dev, REGID_OsrParam, "swiep_timeout_ms"));
  ASSERT_TRUE(paramtest::SetStr(*dev, REGID_OsrSetEpParam, "1000"));
  // The silence lasts longer than both the 1000 ms timeout and the 4 s prompt, so the endpointer
  // gives up while the line is still quiet.
  ASSERT_EQ(simboard::Source(1, "silence:8000"), "");
  mediatest::StreamRef prompt;
  OpenPrompt(prompt);
  ASSERT_TRUE(dev->PlayAndRecogInt(prompt.s, "#")) << LastText();
  ASSERT_TRUE(PumpUntil([&] { return dev->GetState() == DEVSTATE_Idle; }, 15000)) << LastText();
  EXPECT_EQ(Hypotheses(*dev), "");
  ASSERT_TRUE(paramtest::GetStr(*dev, REGID_OsrGetXmlResult, xml, sizeof xml, &needed)) << LastText();
  // No hypothesis does not mean no XML: the result text exists and states that there was no input.
  EXPECT_NE(std::string(xml).find("<noinput/>"), std::string::npos) << xml;
}

TEST_F(OsrDevice, RecognitionsThatCannotStart) {
  COsrVR* dev = Open();
  ASSERT_NE(dev, nullptr) << LastText();
  mediatest::StreamRef prompt;
  OpenPrompt(prompt);
  // The limits contradict each other, so the call is refused and the device must still be idle
  // afterwards.
  EXPECT_FALSE(dev->PlayAndRecogDigits(prompt.s, 3, 2, "#"));
  ExpectError("OsrVr", 21, "Maximum digits (2) is less than minimum (3)");
  EXPECT_EQ(dev->GetState(), DEVSTATE_Idle);
  EXPECT_FALSE(paramtest::SetStrAt(*dev, REGID_OsrParam, 1, "x"));
  ExpectError("OsrVrGS", 238, "Bad nr. input params (1)");
}

TEST_F(OsrDevice, ParametersAndGrammarsByRegId) {
  COsrVR* dev = Open();
  ASSERT_NE(dev, nullptr) << LastText();
  char value[64] = {};
  int needed = 0;
  ASSERT_TRUE(paramtest::SetStr(*dev, REGID_OsrParam, "swirec_trailing_ms"));
  ASSERT_TRUE(paramtest::SetStr(*dev, REGID_OsrSetRecParam, "600"));
  // Reads back through the name stored two lines above, which stays set after the value was
  // written.
  ASSERT_TRUE(paramtest::GetStr(*dev, REGID_OsrGetRecParam, value, sizeof value, &needed)) << LastText();
  EXPECT_STREQ(value, "600");
  ASSERT_TRUE(paramtest::SetInt(*dev, REGID_OsrParallelGrammarWeight, 7));
  int weight = 0;
  ASSERT_TRUE(paramtest::GetInt(*dev, REGID_OsrParallelGrammarWeight, &weight));
  EXPECT_EQ(weight, 7);
  ASSERT_TRUE(paramtest::GetStr(*dev, REGID_OsrWordSpottingMode, value, sizeof value, &needed));
  EXPECT_STREQ(value, "magic_word");
  // "magic_word" has 10 characters and needs 11 bytes with its terminator: a buffer of 10 fails
  // and reports 11.
  EXPECT_FALSE(paramtest::GetStr(*dev, REGID_OsrWordSpottingMode, value, 10, &needed));
  EXPECT_EQ(needed, 11);
  // The address is well formed but unknown to the engine, so the error comes from the channel's
  // ActivateGrammar with the engine's status name.
  EXPECT_FALSE(paramtest::SetStr(*dev, REGID_OsrGrammarActivate, "builtin:grammar/none"));
  ExpectError("OsrVrSpeechChan", 13, "SWIrecGrammarActivate failed with status SWIrec_ERROR_URI_NOT_FOUND");
  // The same id now carries a hypothesis number for the query that follows. No recognition has run
  // yet, so number 2 does not exist.
  ASSERT_TRUE(paramtest::SetStr(*dev, REGID_OsrParam, "2"));
  EXPECT_FALSE(paramtest::GetStr(*dev, REGID_OsrGetResultGrammar, value, sizeof value, &needed));
  ExpectError("OsrVr", 19, "Hypothesis index out of range");
}

TEST_F(OsrDevice, SessionsRenameTheRecogniserAndKeepItsGrammars) {
  COsrVR* dev = Open();
  ASSERT_NE(dev, nullptr) << LastText();
  // Two starts in a row, so the second one replaces a recogniser that has already served a
  // session.
  for (int session = 0; session < 2; ++session) {
    ASSERT_TRUE(dev->StartSession()) << LastText();
    ASSERT_TRUE(PumpUntil([&] { return dev->GetState() == DEVSTATE_Idle; })) << LastText();
  }
  Connect();
  ASSERT_EQ(simboard::Source(1, "silence:300,tone:700:900,silence:4000"), "");
  SpeechSimSay("", "twelve", 90, "SWI_meaning=12");
  mediatest::StreamRef prompt;
  OpenPrompt(prompt);
  // Works only if the grammars are present in the replaced recogniser, which starts without them.
  ASSERT_TRUE(dev->PlayAndRecogInt(prompt.s, "#")) << LastText();
  ASSERT_TRUE(PumpUntil([&] { return dev->GetState() == DEVSTATE_Idle; }, 15000)) << LastText();
  // The hypothesis is the scripted meaning, 12, and not the spoken word "twelve".
  EXPECT_EQ(Hypotheses(*dev), "12");
  ASSERT_TRUE(dev->EndSession()) << LastText();
  EXPECT_TRUE(PumpUntil([&] { return dev->GetState() == DEVSTATE_Idle; })) << LastText();
}

// Failures the engine is scripted to give: the error reported, the device
// back to Idle with no hypothesis (none left over from the recognition
// before), and the next recognition working, nothing left started.
TEST_F(OsrDevice, EngineFailuresEndTheRecognitionAndLeaveTheDeviceUsable) {
  // One row for each scripted failure: the engine function, the status it returns, and the source,
  // code and text of the error expected last. When the computation fails, that is the parser's
  // complaint about the empty text, reported after the channel's own error.
  struct Case {
    const char* function;
    int status;
    bool starts;  // whether the recognition starts before it fails
    const char* source;
    int code;
    const char* text;
  } cases[] = {
      {"SWIrecRecognizerStart", SWIrec_ERROR_BUSY, false, "OsrVrSpeechChan", 28,
       "SWIrecRecognizerStart failed with status SWIrec_ERROR_BUSY"},
      {"SWIepStart", SWIep_ERROR_BUSY, false, "OsrVrSpeechChan", 27, "SWIepStart failed with status SWIep_ERROR_BUSY"},
      {"SWIrecGrammarActivate", SWIrec_ERROR_OUT_OF_MEMORY, false, "OsrVrSpeechChan", 13,
       "SWIrecGrammarActivate failed with status SWIrec_ERROR_OUT_OF_MEMORY"},
      // The computation's failure ends the recognition without a result text.
      {"SWIrecRecognizerCompute", SWIrec_ERROR_GENERIC_ERROR, true, "SAXParser", 3, "No message to parse"},
  };
  // Idle, the echo canceller starts its voice activity detection itself.
  constexpr unsigned long kVadInitiated = 0x2000021F;
  COsrVR* dev = Open();
  ASSERT_NE(dev, nullptr) << LastText();
  const int h = Connect();
  // Runs one whole recognition and returns whether it started. It waits for the idle state in
  // either case, since a refused start has to lead back there too. Null words script no utterance,
  // for starts that are meant to fail.
  auto recognise = [&](const char* words) {
    EXPECT_EQ(simboard::Source(1, "silence:300,tone:700:900,silence:4000"), "");
    if (words) SpeechSimSay("", words, 95, "");
    mediatest::StreamRef prompt;
    OpenPrompt(prompt);
    const bool started = dev->PlayAndRecogYesNo(prompt.s, "#");
    EXPECT_TRUE(PumpUntil([&] { return dev->GetState() == DEVSTATE_Idle; }, 15000)) << LastText();
    return started;
  };
  // A good recognition first: its "yes" is what would show up later if a failed one left the old
  // result in place.
  ASSERT_TRUE(recognise("yes")) << LastText();
  ASSERT_EQ(Hypotheses(*dev), "yes");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.function);
    SpeechSimClear();
    SpeechSimFail(c.function, c.status, 1);
    // Errors are counted from here, because ExpectError looks at one error while a failed
    // computation has to report at least two.
    const int errors = probe->errors;
    EXPECT_EQ(recognise(c.starts ? "no" : nullptr), c.starts) << LastText();
    ExpectError(c.source, c.code, c.text);
    // Not a value the check accepts, so a read that leaves it untouched cannot pass for the idle
    // setting of 1.
    int vadInitiated = -1;
    EXPECT_EQ(ec_getparm(h, kVadInitiated, &vadInitiated), 0);
    EXPECT_EQ(vadInitiated, 1) << "the echo canceller is back to its idle settings";
    if (c.starts) {
      EXPECT_GE(probe->errors, errors + 2) << "the engine's failure and the missing result";
      EXPECT_EQ(Hypotheses(*dev), "");
    }
    SpeechSimClear();
    // The same device must recognise again straight away. This would fail if the failed attempt
    // had left the endpointer or the recogniser started.
    ASSERT_TRUE(recognise("no")) << LastText();
    EXPECT_EQ(Hypotheses(*dev), "no");
  }
}

TEST_F(OsrDevice, ASlowEngineStillAnswers) {
  COsrVR* dev = Open();
  ASSERT_NE(dev, nullptr) << LastText();
  Connect();
  ASSERT_EQ(simboard::Source(1, "silence:300,tone:700:900,silence:4000"), "");
  SpeechSimSay("", "twelve", 90, "SWI_meaning=12");
  // Delays the blocking computation, which runs on the channel's own thread, so neither the call
  // below nor the audio has to wait for it.
  SpeechSimDelay("SWIrecRecognizerCompute", 400, 0);
  mediatest::StreamRef prompt;
  OpenPrompt(prompt);
  ASSERT_TRUE(dev->PlayAndRecogInt(prompt.s, "#")) << LastText();
  // The start returns while the delayed computation is still going on; the result arrives later as
  // an event.
  EXPECT_EQ(dev->GetState(), DEVSTATE_Recognizing);
  // The limit is longer than the 15 seconds of the other tests, to leave room for the delay.
  ASSERT_TRUE(PumpUntil([&] { return dev->GetState() == DEVSTATE_Idle; }, 20000)) << LastText();
  EXPECT_EQ(Hypotheses(*dev), "12");
}

}  // namespace
