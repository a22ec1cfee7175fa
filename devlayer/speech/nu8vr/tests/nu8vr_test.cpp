// The Nuance 8 recogniser on the simulated board's voice channels and the
// simulated recognition client: the one dispatch thread, parameters through
// the engine, recognitions with their interpretations and counts, the
// terminating digit, and the refusals of the open and the prompt.
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "../../../dialogic/tests/dxmedia_support.h"
#include "../src/nu8vr.h"
#include "../src/nu8vrspeechchan.h"
#include "g711.h"
#include "platform/process.h"
#include "platform/sync.h"
#include "testing/spawned.h"
#include "vendor/srl.h"
#include "vendor/voice.h"
#include "speech/speech_scenario.h"

namespace {

using dxtest::DxFixture;
using mediatest::StreamRef;

// The order must follow the register ids: SetUp stores entry k under REGID_NuanceYesNoGrammar + k,
// so ".YesNo" goes to offset 0 and ".Money" to offset 9.
constexpr const char* kGrammars[] = {".YesNo", ".Digit", ".Digits", ".Int", ".Date",
                                     ".Time", ".PhoneNumber", ".Alpha", ".AlphaDigit", ".Money"};

// Gives each test a profile in which recogniser i uses voice channel i, with a cleared speech
// script and a prompt file on disk. Tests script what the client hears, start a recognition and
// read the outcome from the device and the monitor.
class Nu8VRDevice : public DxFixture {
 protected:
  // The base fixture comes first because the profile, manager and working directory used below
  // belong to it.
  void SetUp() override {
    DxFixture::SetUp();
    SpeechSimClear();
    // The channel parameters below name this variable between percent signs, so it has to be set
    // before a recogniser opens.
    setenv("ORVELNUANCE8PACKAGE", "/srv/nuance/package", 1);
    manager.techs[TECHTYPE_Nu8VR] = {RESTYPE_VR, 0, dxtest::kChannels};
    for (int k = 0; k < 10; ++k)
      ASSERT_TRUE(profile.SetTechStr(TECHTYPE_Nu8VR, static_cast<REGID>(REGID_NuanceYesNoGrammar + k), kGrammars[k]));
    // The no-speech timeout of 2 s lets a silent recognition end well within the 15 s that
    // Recognise waits.
    ASSERT_TRUE(profile.SetTechStr(TECHTYPE_Nu8VR, REGID_NuanceSpeechChannelParams,
                                   "-package %ORVELNUANCE8PACKAGE% rm.Addresses=localhost client.NoSpeechTimeoutSecs=2"));
    for (int i = 0; i < dxtest::kChannels; ++i) Proxy(i, TECHTYPE_R4DxMedia, i);
    WriteBytes("prompt.vox", mediatest::Pattern(400, 1));
  }

  // The script is cleared again so that no scripted answer reaches the next test.
  void TearDown() override {
    SpeechSimClear();
    DxFixture::TearDown();
  }

  // A proxy is a pair of values, the technology and the index within it; a recogniser finds its
  // voice channel only when both are written.
  void Proxy(int device, TECHTYPE tech, int index) {
    ASSERT_TRUE(profile.SetDevInt(TECHTYPE_Nu8VR, device, REGID_ProxyServerTechType, tech));
    ASSERT_TRUE(profile.SetDevInt(TECHTYPE_Nu8VR, device, REGID_ProxyServerTechIndex, index));
  }

  // The voice channel first, then the recogniser that uses it.
  CNu8VR* OpenRecogniser(int index) {
    if (!Open(index)) return nullptr;
    return OpenDevice<CNu8VR>(index);
  }

  // The entry leaves the manager's table before the object is deleted, so the table never holds a
  // dangling pointer. The key is read from the device and therefore has to be built first.
  void Close(CDev* dev) {
    manager.open.erase({dev->GetResType(), dev->GetResIndex()});
    dev->CloseCommand();
    delete dev;
  }

  // Runs start, which must begin a recognition, and waits up to 15 s for the device to go idle.
  // True means only that it started and ended; whether it recognised anything is in
  // monitor.changes.back().success.
  template <class F>
  bool Recognise(CNu8VR* dev, F start) {
    if (!start()) return false;
    EXPECT_EQ(dev->GetState(), DEVSTATE_Recognizing);
    return WaitIdle(dev, 15000);
  }

  // A failed open is recorded with EXPECT because ASSERT cannot be used in a function that returns
  // a value; the caller then gets a reference without a stream.
  StreamRef Prompt() {
    StreamRef s;
    EXPECT_TRUE(CStreamMgr::OpenFile(&s.s, Path("prompt.vox").c_str(), FILETYPE_Raw, dxtest::kMulaw8, false));
    return s;
  }

  // Hypotheses count from 1. A refused call gives "(failed)", so that tests can compare a refusal
  // and a text in the same way.
  static std::string Hypo(CNu8VR* dev, int n = 1) {
    char text[256] = {};
    int needed = 0;
    return dev->GetHypoStr(n, text, sizeof text, &needed) ? text : "(failed)";
  }

  // Returns the setter's own answer and drops the pending flag, which these tests do not look at.
  static bool SetText(CDev* dev, REGID id, const char* value) {
    bool pending = false;
    return dev->SetStr(id, value, &pending);
  }
};

// The manager pointer is used after the last channel has closed, so the test also relies on the
// manager object outliving its channels and its thread.
TEST_F(Nu8VRDevice, DevicesShareOneDispatchThreadThatEndsWithTheLast) {
  CNu8VR* first = OpenRecogniser(0);
  ASSERT_NE(first, nullptr) << LastText();
  CNu8VrSpeechChanMgr* mgr = CNu8VrSpeechChanMgr::GetInstance({});
  ASSERT_NE(mgr, nullptr);
  const auto thread = mgr->DispatchThreadId();
  CNu8VR* others[] = {OpenRecogniser(1), OpenRecogniser(2)};
  for (CNu8VR* dev : others) ASSERT_NE(dev, nullptr) << LastText();
  EXPECT_EQ(mgr->ChannelCount(), 3);
  // An unchanged id after two more opens shows that they joined the running thread instead of
  // replacing it.
  EXPECT_EQ(mgr->DispatchThreadId(), thread);
  // Every device's notifications come through that thread: each answers.
  for (CNu8VR* dev : {first, others[0], others[1]}) {
    EXPECT_TRUE(SetText(dev, REGID_NuanceSetIntParam, "rec.Pruning=7")) << LastText();
    EXPECT_EQ(dev->GetState(), DEVSTATE_Idle);
  }
  for (CNu8VR* dev : {first, others[0], others[1]}) Close(dev);
  EXPECT_EQ(mgr->ChannelCount(), 0);
  EXPECT_FALSE(mgr->HasDispatchThread());
  // Index 3 has not been opened before in this test. Opening it must start a thread again on the
  // same manager, after the count had fallen to 0.
  CNu8VR* again = OpenRecogniser(3);
  ASSERT_NE(again, nullptr) << LastText();
  EXPECT_TRUE(mgr->HasDispatchThread());
  Close(again);
}

// Values are set as "name=value" text and read back through getters of another type, which shows
// how the engine stores them.
TEST_F(Nu8VRDevice, EngineParametersRoundTrip) {
  CNu8VR* dev = OpenRecogniser(0);
  ASSERT_NE(dev, nullptr) << LastText();
  bool pending = false;
  // Booleans are accepted in either case and stored as 1 or 0. A string value ends at the first
  // space, so "hello world" reads back as "hello", which the integer getter turns into 0.
  struct Case {
    REGID setter;
    const char* text;
    const char* name;
    const char* asString;  // through the string getter
    int asInt;             // through the integer getter
  } cases[] = {
      {REGID_NuanceSetIntParam, "rec.Pruning=1234", "rec.Pruning", "1234", 1234},
      {REGID_NuanceSetBoolParam, "client.Flag=TRUE", "client.Flag", "1", 1},
      {REGID_NuanceSetBoolParam, "client.Flag=false", "client.Flag", "0", 0},
      {REGID_NuanceSetStringParam, "client.Prompt=hello world", "client.Prompt", "hello", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_TRUE(SetText(dev, c.setter, c.text)) << LastText();
    // The getters take no parameter name of their own: they read whichever parameter was last
    // selected through REGID_NuanceParam.
    ASSERT_TRUE(SetText(dev, REGID_NuanceParam, c.name));
    char text[64] = {};
    int needed = 0;
    ASSERT_TRUE(dev->GetStr(REGID_NuanceGetStringParam, text, sizeof text, &needed, &pending));
    EXPECT_STREQ(text, c.asString);
    // Starting at -1 tells a getter that wrote 0 from one that wrote nothing.
    int value = -1;
    ASSERT_TRUE(dev->GetInt(REGID_NuanceGetIntParam, &value, &pending));
    EXPECT_EQ(value, c.asInt);
  }
  ASSERT_TRUE(SetText(dev, REGID_NuanceSetFloatParam, "rec.Threshold=0.5"));
  ASSERT_TRUE(SetText(dev, REGID_NuanceParam, "rec.Threshold"));
  char text[16] = "unchanged";
  int needed = 0;
  // A size of 0 asks only for the length. "0.500000" has eight characters, and the terminator
  // makes it 9; the buffer must stay as it was.
  ASSERT_TRUE(dev->GetStr(REGID_NuanceGetFloatParam, text, 0, &needed, &pending));
  EXPECT_EQ(needed, 9);
  EXPECT_STREQ(text, "unchanged");
  ASSERT_TRUE(dev->GetStr(REGID_NuanceGetFloatParam, text, sizeof text, &needed, &pending));
  EXPECT_STREQ(text, "0.500000");
  // An unknown parameter leaves the caller's value as it was.
  ASSERT_TRUE(SetText(dev, REGID_NuanceParam, "no.Such"));
  int value = 42;
  ASSERT_TRUE(dev->GetInt(REGID_NuanceGetIntParam, &value, &pending));
  EXPECT_EQ(value, 42);
  // A value exactly as long as the buffer, without room for the terminator.
  ASSERT_TRUE(SetText(dev, REGID_NuanceSetStringParam, "client.Word=abcd"));
  ASSERT_TRUE(SetText(dev, REGID_NuanceParam, "client.Word"));
  char four[4] = {'x', 'x', 'x', 'x'};
  ASSERT_TRUE(dev->GetStr(REGID_NuanceGetStringParam, four, sizeof four, &needed, &pending));
  // Four characters and the terminator need 5. The call still succeeds, but nothing is copied into
  // a buffer of 4, so callers have to compare needed with their size.
  EXPECT_EQ(needed, 5);
  EXPECT_EQ(four[0], 'x');
}

// Each bad text must make the setter return false and leave a recognisable message as the last
// error.
TEST_F(Nu8VRDevice, BadSettingsAreRefusedWithTheirCodes) {
  CNu8VR* dev = OpenRecogniser(0);
  ASSERT_NE(dev, nullptr) << LastText();
  struct Case {
    REGID id;
    std::string text;
    int code;
    const char* message;
  } cases[] = {
      {REGID_NuanceSetBoolParam, "client.Flag=yes", 18, "Invalid value found in parameter string"},
      {REGID_NuanceSetBoolParam, "no equals sign", 17, "Could not parse parameter string"},
      {REGID_NuanceSetFloatParam, "rec.X=abc", 19, "Could not parse parameter string"},
      {REGID_NuanceSetIntParam, "rec.X=", 20, "Could not parse parameter string"},
      {REGID_NuanceSetStringParam, std::string(4096, 'a'), 13, "Parameter too long"},
      {REGID_NuanceYesNoGrammar, std::string(128, 'g'), 1, "String too long"},
      {REGID_NuanceMoneyGrammar, std::string(128, 'g'), 10, "String too long"},
      {REGID_NuanceSetTextResultFormat, "%q", 10, "Invalid text result format string"},
      {REGID_DevName, "x", 248, "'Device RegId not supported' REGID_DevName"},
  };
  for (const Case& c : cases) {
    // One of the texts is 4096 characters long, so the trace shows at most the first 20.
    SCOPED_TRACE(c.text.substr(0, 20));
    EXPECT_FALSE(SetText(dev, c.id, c.text.c_str()));
    EXPECT_NE(LastText().find(c.message), std::string::npos) << LastText();
  }
  // 127 characters are the longest grammar name accepted; the table above has 128 refused.
  EXPECT_TRUE(SetText(dev, REGID_NuanceYesNoGrammar, std::string(127, 'g').c_str()));
  bool pending = false;
  // This setting takes no input parameters, so passing even one is refused, whatever the text.
  const int one[] = {1};
  EXPECT_FALSE(dev->SetStr(REGID_NuanceParam, one, 1, "x", &pending));
  EXPECT_NE(LastText().find("Bad nr. input params (1)"), std::string::npos) << LastText();
}

// Covers a time, whose text comes from the interpretation, and then digit strings checked against
// a least and a most count.
TEST_F(Nu8VRDevice, RecognitionResultsWithInterpretationsAndCounts) {
  CNu8VR* dev = OpenRecogniser(0);
  ASSERT_NE(dev, nullptr) << LastText();
  // Scripts the client's answer for this voice channel before the recognition starts: the words,
  // the score and the interpretation.
  SpeechSimSay("dxxxB1C1", "ten thirty", 90, "time={hour=10 minute=30}");
  StreamRef prompt = Prompt();
  ASSERT_TRUE(Recognise(dev, [&] { return dev->PlayAndRecogTime(prompt.s, "#"); })) << LastText();
  EXPECT_TRUE(monitor.changes.back().success);
  // The hypothesis is built from the slots hour and minute, not from the spoken words, and each
  // value is followed by a space.
  EXPECT_EQ(Hypo(dev), "10 30 ");
  int count = 0, score = 0;
  EXPECT_TRUE(dev->GetHypoCount(&count));
  EXPECT_EQ(count, 1);
  EXPECT_TRUE(dev->GetHypoScore(1, &score));
  EXPECT_EQ(score, 90);
  // Only one hypothesis came back, so index 2 is refused rather than answered with an empty text.
  EXPECT_EQ(Hypo(dev, 2), "(failed)");
  EXPECT_NE(LastText().find("Hypothesis index out of range"), std::string::npos) << LastText();
  bool pending = false;
  char text[64] = {};
  int needed = 0;
  // The text result, unlike the hypothesis, gives the words as they were spoken.
  ASSERT_TRUE(dev->GetStr(REGID_NuanceGetTextResult, text, sizeof text, &needed, &pending)) << LastText();
  EXPECT_STREQ(text, "ten thirty");

  struct Case {
    const char* words;
    int least, most;
    const char* hypo;
    int wordCount, score;
  } digits[] = {
      {"4 2 7", 4, 8, "(failed)", 3, 0},           // too few words: score 0, no text
      {"4 2 7 1 9 9", 1, 4, "4271", 4, 80},        // too many: cut after the fourth
      {"4 2 7 1", 1, 8, "4271", 4, 80},
  };
  // Each on a recogniser of its own: an engine refuses a prompt while its
  // last one still plays.
  int channel = 1;
  for (const auto& c : digits) {
    SCOPED_TRACE(c.words);
    // The interpretation carries the digits without spaces: "4 2 7 1 9 9" becomes "427199", which
    // a most of 4 then cuts to "4271".
    std::string joined;
    for (const char* p = c.words; *p; ++p)
      if (*p != ' ') joined += *p;
    CNu8VR* digitsDev = OpenRecogniser(channel++);
    ASSERT_NE(digitsDev, nullptr) << LastText();
    // Devices count from 0 and voice channels from 1. The increment above has already moved
    // channel on, so the first case opens device 1 and scripts dxxxB1C2, the same line.
    SpeechSimSay(("dxxxB1C" + std::to_string(channel)).c_str(), c.words, 80, ("digits=\"" + joined + "\"").c_str());
    StreamRef again = Prompt();
    ASSERT_TRUE(Recognise(digitsDev, [&] { return digitsDev->PlayAndRecogDigits(again.s, c.least, c.most, "#"); }))
        << LastText();
    EXPECT_EQ(Hypo(digitsDev), c.hypo);
    int words = 0;
    // Too few words do not hide the count: the first case still reports 3 words, although it has
    // no text and a score of 0.
    EXPECT_TRUE(digitsDev->GetWordCount(1, &words));
    EXPECT_EQ(words, c.wordCount);
    EXPECT_TRUE(digitsDev->GetHypoScore(1, &score));
    EXPECT_EQ(score, c.score);
  }
}

TEST_F(Nu8VRDevice, SilenceEndsTheRecognitionWithFailure) {
  CNu8VR* dev = OpenRecogniser(0);
  ASSERT_NE(dev, nullptr) << LastText();
  // Empty words with no interpretation stand for a caller who says nothing.
  SpeechSimSay("dxxxB1C1", "", 0, nullptr);
  StreamRef prompt = Prompt();
  // Recognise still returns true, since the recognition started and the device went idle; the
  // failure shows only in the monitor's success flag.
  ASSERT_TRUE(Recognise(dev, [&] { return dev->PlayAndRecogYesNo(prompt.s, "#"); })) << LastText();
  EXPECT_FALSE(monitor.changes.back().success);
}

TEST_F(Nu8VRDevice, AbortStopsARecognitionThroughTheEngine) {
  CNu8VR* dev = OpenRecogniser(0);
  ASSERT_NE(dev, nullptr) << LastText();
  StreamRef prompt = Prompt();
  ASSERT_TRUE(dev->PlayAndRecogYesNo(prompt.s, "#"));
  // The abort is sent while the recognition is running. Idle may be reached later than the call
  // returns, hence the wait.
  ASSERT_TRUE(dev->Abort());
  ASSERT_TRUE(WaitIdle(dev));
}

// Both refusals happen before a recognition begins, so the call itself returns false and the
// device is still idle afterwards.
TEST_F(Nu8VRDevice, PromptsMustBeFilesBehindConverters) {
  CNu8VR* dev = OpenRecogniser(0);
  ASSERT_NE(dev, nullptr) << LastText();
  // The engine is given a prompt by file name, which a stream over a string cannot supply.
  StreamRef text;
  ASSERT_TRUE(CStreamMgr::OpenStringStream(&text.s, "not a file"));
  EXPECT_FALSE(dev->PlayAndRecogYesNo(text.s, "#"));
  EXPECT_NE(LastText().find("GetPlayFileName invalid stream type"), std::string::npos) << LastText();
  EXPECT_EQ(dev->GetState(), DEVSTATE_Idle);
  // Without a prompt nothing goes to the engine.
  EXPECT_FALSE(dev->PlayAndRecogYesNo(nullptr, "#"));
  EXPECT_EQ(LastError(), FileToHelpIndex("Nu8Vr", 17)) << LastText();
  EXPECT_EQ(dev->GetState(), DEVSTATE_Idle);
}

// These helpers are static and need no open device, only the environment variable from SetUp.
TEST_F(Nu8VRDevice, ParameterTextAndPromptPaths) {
  std::vector<std::string> list;
  ASSERT_TRUE(CNu8VR::SplitParams("  -package %ORVELNUANCE8PACKAGE%  %NO_SUCH_VARIABLE% %% x", &list));
  ASSERT_TRUE(CNu8VR::ExpandEnvParams(&list));
  // Splitting drops the runs of spaces. A set variable gives its value, an unset one is reduced to
  // its bare name, and "%%" stays. CJniCalls::ExpandEnvVars differs here, as it keeps the percent
  // signs of an unset variable.
  EXPECT_EQ(list, (std::vector<std::string>{"-package", "/srv/nuance/package", "NO_SUCH_VARIABLE", "%%", "x"}));
  // Text with nothing but spaces has no parameters and is refused, not returned as an empty list.
  EXPECT_FALSE(CNu8VR::SplitParams("   ", &list));
  char path[CNu8VR::kPathSize] = {};
  ASSERT_TRUE(CNu8VR::MakeAbsolutePath("/abs/p.vox", path, sizeof path));
  EXPECT_STREQ(path, "/abs/p.vox");
  // A path with a drive letter counts as absolute on this platform too and is not joined to the
  // current directory.
  ASSERT_TRUE(CNu8VR::MakeAbsolutePath("C:\\p.vox", path, sizeof path));
  EXPECT_STREQ(path, "C:\\p.vox");
  ASSERT_TRUE(CNu8VR::MakeAbsolutePath("p.vox", path, sizeof path));
  EXPECT_EQ(std::string(path), std::filesystem::current_path().string() + "/p.vox");
  // A result that does not fit the buffer is refused, not cut short.
  EXPECT_FALSE(CNu8VR::MakeAbsolutePath(std::string(300, 'n').c_str(), path, sizeof path));
}

}  // namespace

namespace {

// Words spoken by espeak-ng, as 8 kHz mu-law: what the caller says.
std::string SpokenMulaw(const std::string& dir, const std::string& words) {
  const std::string wav = dir + "/spoken.wav";
  // When the speaker cannot be started the result is empty, and the caller's check on the length
  // then fails the test.
  qeltest::Spawned speaker(plat::Spawn({"espeak-ng", "-w", wav, words}));
  if (!speaker.started()) return "";
  speaker.Wait("espeak-ng's end");
  const std::string file = velimtest::ReadFile(wav);
  // The chunk is searched for because a WAV file may hold other chunks ahead of its samples.
  const size_t data = file.find("data");
  if (file.size() < 44 || data == std::string::npos) return "";
  // The sample rate is a little-endian number at offset 24. Bytes 0x22, 0x56, 0x00 give 22050; the
  // fourth byte matters only above 16777215 Hz.
  const uint32_t rate = static_cast<uint8_t>(file[24]) | static_cast<uint8_t>(file[25]) << 8 |
                        static_cast<uint8_t>(file[26]) << 16;
  // The chunk's id and its size take 4 bytes each, so samples begin 8 bytes after the match.
  // Everything behind them is read as 16-bit mono.
  std::vector<int16_t> pcm((file.size() - data - 8) / 2);
  std::memcpy(pcm.data(), file.data() + data + 8, pcm.size() * 2);
  std::string mulaw;
  // Resamples by taking the nearest earlier sample. At 22050 Hz, outputs 0, 1, 2 and 3 come from
  // inputs 0, 2, 5 and 8.
  for (size_t i = 0; i * rate / 8000 < pcm.size(); ++i) {
    const uint8_t code = g711::MuLawOf(pcm[i * rate / 8000]);
    // Mu-law has two codes for zero, 0x7F and 0xFF. Folding them into one is what lets the test
    // compare the speech byte for byte later.
    mulaw += static_cast<char>(code == 0x7F ? 0xFF : code);  // the board's one code of silence
  }
  return mulaw;
}

// With a channel that streams, the client's audio provider carries the
// prompt to the caller's side as it is and the caller's speech to the client.
TEST_F(Nu8VRDevice, ThePromptAndTheCallersSpeechGoThroughTheAudioProvider) {
  // The provider keeps 1 s of the caller's side: at four times real time the
  // client reads it well within that on a loaded machine.
  ASSERT_EQ(simboard::Configure("[Simulator]\nControl=off\nTimeScale=4\n[Board1]\nKind=analog\nChannels=4\n"
                                "Csp=1,2,3,4\n"),
            "");
  simboard::Reset();
  const std::string speech = SpokenMulaw(windir, "ten thirty");
  // At 8000 bytes a second this asks for more than half a second of speech, and it also catches
  // the empty text of a failed SpokenMulaw.
  ASSERT_GT(speech.size(), 4000u);
  CNu8VR* dev = OpenRecogniser(0);
  ASSERT_NE(dev, nullptr) << LastText();
  ASSERT_EQ(simboard::Ring(1, {}), "");
  // The test opens the line a second time, beside the recogniser's own voice channel, only to
  // answer the call.
  const int line = dx_open("dxxxB1C1", 0);
  ASSERT_GE(line, 0);
  // The call has to be seen ringing before the line goes off hook, or there would be nothing to
  // answer.
  ASSERT_TRUE(simboard::WaitUntil([] { return simboard::Status().find("ringing") != std::string::npos; }, 5000));
  ASSERT_EQ(dx_sethook(line, DX_OFFHOOK, EV_SYNC), 0);
  WriteBytes("speech.ulaw", mediatest::Bytes(speech.begin(), speech.end()));
  ASSERT_EQ(simboard::Source(1, "silence:800,file:" + Path("speech.ulaw") + "@mulaw/8000,silence:3000"), "");
  // The answer is scripted even though real audio flows, so the hypothesis proves nothing about
  // the audio; the byte comparisons below do that.
  SpeechSimSay("dxxxB1C1", "ten thirty", 90, "time={hour=10 minute=30}");
  StreamRef prompt = Prompt();
  ASSERT_TRUE(Recognise(dev, [&] { return dev->PlayAndRecogTime(prompt.s, "#"); })) << LastText();
  EXPECT_EQ(Hypo(dev), "10 30 ");
  const mediatest::Bytes promptBytes = ReadBytes("prompt.vox");
  EXPECT_EQ(simboard::Transmitted("dxxxB1C1"), std::string(promptBytes.begin(), promptBytes.end()));
  // The first call has no buffer and only returns how many bytes the client read; the second fills
  // a string of that size.
  std::string heard(static_cast<size_t>(SpeechSimHeard("dxxxB1C1", nullptr, 0)), '\0');
  SpeechSimHeard("dxxxB1C1", heard.data(), static_cast<int>(heard.size()));
  // The client may begin to read after the first words (a busy machine): from
  // there on what it read is the caller's speech, byte for byte.
  EXPECT_NE(heard.find(speech.substr(speech.size() / 2)), std::string::npos) << "the caller's speech in what it read";
  Close(dev);
  dx_close(line);
}

}  // namespace
