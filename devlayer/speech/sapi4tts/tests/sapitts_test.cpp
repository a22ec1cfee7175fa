// The mode-based text-to-speech device on the simulated telephone's media
// device: where its text chunks may end, real speech through the audio
// object, speed and volume over the engine's ranges, and the parameters by
// identifier.
#include <cwctype>

#include "../../ttsaudio/tests/ttschannel_support.h"
#include "com/classreg.h"
#include "velim/sapitts.h"

using namespace ttstest;
using namespace sapitts;

namespace {

// Each expected number is the length of the chunk to hand over first. The last usable full stop
// wins, so "One. Two. Three" gives 9 and not 4. Without one the cut falls after a space, as in "No
// full stop here" at 13. Marks inside numbers do not count, so "the value 3.14159" is cut at 10,
// before the number. Text with no boundary goes whole, and a single character gives -1.
TEST(SapiTtsSplit, ChunksEndAfterAFullStopOrBetweenWords) {
  struct Case {
    std::u16string text;
    int split;
  } cases[] = {{u"Hello world. Goodbye", 12},
               {u"One. Two. Three", 9},
               {u"pi is 3.14 and", 11},
               {u"the value 3.14159", 10},
               {u"it costs 1,000", 9},
               {u"abcdefgh", 8},
               {u"No full stop here", 13},
               {u"ends with a stop.", 17},
               {u"ab", 2},
               {u"a", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    EXPECT_EQ(CSapiTTS::SplitPoint(c.text.data(), static_cast<int>(c.text.size())), c.split);
  }
}

// A long text cut buffer by buffer, as the device feeds it: every cut is
// after a sentence end or a mark between words, never inside a number.
TEST(SapiTtsSplit, ATwentyThousandCharacterTextIsCutOnlyAtBoundaries) {
  std::u16string text;
  for (int i = 0; text.size() < 20000; ++i)
    text += i % 3 == 0 ? u"The constant pi is about 3.14 and e is near 2.718, as most people know. "
                       : i % 3 == 1 ? u"Some lines run on without stopping for breath over many words "
                                    : u"and then end at last. ";
  // Trims the overshoot of the last sentence, so the length is exactly 20000 and the number of
  // cuts can be predicted.
  text.resize(20000);
  constexpr int kBuffer = 8191;
  std::size_t at = 0;
  int cuts = 0;
  // The remainder is longer than the buffer here, so reading the character after a cut stays
  // inside the text.
  while (text.size() - at > kBuffer) {
    const int n = CSapiTTS::SplitPoint(text.data() + at, kBuffer);
    // A cut of zero or -1 would leave the position standing still and the loop would not end.
    ASSERT_GT(n, 0);
    const char16_t last = text[at + n - 1], next = text[at + n];
    const bool sentence = last == u'.' && !std::iswdigit(next);
    // A mark with digits on both sides belongs to a number: in "3.14" the full stop has 3 before
    // it and 1 after it, so a cut there fails both conditions.
    const bool between = !std::iswalnum(last) && !(std::iswdigit(text[at + n - 2]) && std::iswdigit(next));
    EXPECT_TRUE(sentence || between) << "cut after ..." << char(last) << "|" << char(next);
    // The first window catches a cut after "3.", the second a cut after "3.1".
    EXPECT_NE(text.substr(at + n - 2, 4), u"3.14");
    EXPECT_NE(text.substr(at + n - 3, 4), u"3.14");
    at += static_cast<std::size_t>(n);
    ++cuts;
  }
  // Each cut takes at most 8191 characters, so at least 11809 remain after the first, which is
  // still more than a buffer and forces a second.
  EXPECT_GE(cuts, 2);
}

// The mode id of the first installed mode of the dialect.
std::string ModeOf(const char* dialect) {
  // Asks for one mode at a time and stops at the first match or when the enumerator runs out. If
  // nothing matches, id stays empty and the assertion in SetUp stops the test.
  ITTSEnum* modes = nullptr;
  if (FAILED(CreateInstance(CLSID_TTSEnumerator, IID_ITTSEnum, reinterpret_cast<void**>(&modes)))) return "";
  TTSMODEINFO mode{};
  ULONG got = 0;
  std::string id;
  while (id.empty() && modes->Next(1, &mode, &got) == S_OK && got == 1)
    if (std::string(mode.language.szDialect) == dialect) id = com::GuidToString(mode.gModeID);
  modes->Release();
  return id;
}

class SapiTtsTest : public TtsChannelFixture {
 protected:
  // Builds the chain a personality is resolved through before the device opens: personality 0,
  // named Bert, points to mode index 0, and mode 0 holds the id of an installed US English mode.
  // Each test then starts with both devices idle.
  void SetUp() override {
    TtsChannelFixture::SetUp();
    OpenChannel(TECHTYPE_SapiTTS);
    const std::string mode = ModeOf("en-us");
    ASSERT_FALSE(mode.empty());
    CTechProfile p;
    ASSERT_TRUE(p.CdTech(TECHTYPE_SapiTTS) && p.CdDown(REGID_SapiTTSModes) && p.CdDown(ProfileNumber(0)) &&
                p.SetStr(REGID_SapiTTSModeID, mode.c_str()));
    ASSERT_TRUE(p.CdTech(TECHTYPE_SapiTTS) && p.CdDown(REGID_Personalities) && p.CdDown(ProfileNumber(0)) &&
                p.SetInt(REGID_SapiTTSModeIndex, 0));
    DefinePersonality("Bert", TECHTYPE_SapiTTS, 0);
    tts = OpenDevice<CSapiTTS>(0);
    ASSERT_NE(tts, nullptr);
    ASSERT_TRUE(tts->SetPersonality("Bert"));
    ASSERT_TRUE(WaitIdle(3000));
  }

  void TearDown() override {
    // The pointer is still null when SetUp failed early. The wait for the closed state happens
    // only if the close command was accepted, and the base fixture is taken down after it.
    if (tts && tts->GetState() != DEVSTATE_Closed && tts->CloseCommand())
      PumpUntil([&] { return tts->GetState() == DEVSTATE_Closed; });
    TtsChannelFixture::TearDown();
  }

  bool WaitIdle(int ms) {
    // Both devices must be idle, because the media partner plays the audio and has a state of its
    // own.
    return PumpUntil([&] { return tts->GetState() == DEVSTATE_Idle && media->GetState() == DEVSTATE_Idle; }, ms);
  }

  CSapiTTS* tts = nullptr;
};

TEST_F(SapiTtsTest, SpeaksAShortTextFromTheEndOfTheEnginesOutput) {
  // Remembering the count proves that a state change came after this point and was not left over
  // from SetUp.
  const std::size_t seen = monitor.changes.size();
  auto s = Text("Hello world");
  ASSERT_TRUE(tts->Speak(*s, ""));
  EXPECT_EQ(tts->GetState(), DEVSTATE_Speaking);
  ASSERT_TRUE(WaitIdle(10000));
  ASSERT_GT(monitor.changes.size(), seen);
  EXPECT_EQ(monitor.changes.back().to, DEVSTATE_Idle);
  EXPECT_TRUE(monitor.changes.back().success);
  const Heard heard = Listen();
  EXPECT_EQ(heard.rate, 8000u);
  // The bounds are loose because the length depends on the voice; the loudness check rules out a
  // recording of silence.
  EXPECT_GT(heard.Seconds(), 0.5);
  EXPECT_LT(heard.Seconds(), 3.0);
  EXPECT_GT(heard.LoudestRms(), 1000.0);
}

// Twenty thousand characters go to the engine buffer by buffer; the play
// starts once enough audio is buffered, the words handed over are counted,
// and a digit ends it all early.
TEST_F(SapiTtsTest, ALongTextIsFedInChunksAndADigitEndsIt) {
  std::string text;
  for (int i = 0; text.size() < 20000; ++i)
    text += "Sentence number " + std::to_string(i) + " says that pi is about 3.14 today. ";
  text.resize(20000);
  auto s = Text(text);
  ASSERT_TRUE(tts->Speak(*s, "#"));
  ASSERT_TRUE(PumpUntil([&] { return media->GetState() != DEVSTATE_Idle; }, 10000));
  // Waits until more than 20 characters are counted, so the digit arrives in the middle of speech
  // and not before it.
  ASSERT_TRUE(PumpUntil([&] {
    long chars = 0;
    return tts->GetSpeakElapsedChars(&chars) && chars > 20;
  }, 10000));
  ASSERT_TRUE(Key('#'));
  ASSERT_TRUE(WaitIdle(5000));
  // The full text would take far longer than ten seconds to speak, so a short recording shows that
  // the digit stopped it.
  EXPECT_LT(Listen().Seconds(), 10.0);
}

TEST_F(SapiTtsTest, SpeedAndVolumeMapOntoTheEnginesRanges) {
  struct Case {
    int set, readBack;
  };
  // Zero comes after -10, so it must really be set and cannot pass as an untouched default. The
  // last case shows that 15 is limited to 10 and not refused.
  for (const Case& c : {Case{5, 5}, Case{-5, -5}, Case{10, 10}, Case{-10, -10}, Case{0, 0}, Case{15, 10}}) {
    SCOPED_TRACE(c.set);
    // 99 lies outside the expected values, so a getter that succeeds without writing its result is
    // noticed.
    int v = 99;
    ASSERT_TRUE(tts->SetSpeed(c.set));
    ASSERT_TRUE(tts->GetSpeed(&v));
    EXPECT_EQ(v, c.readBack);
  }
  for (const Case& c : {Case{-3, -3}, Case{-10, -10}, Case{0, 0}, Case{-12, -10}}) {
    SCOPED_TRACE(c.set);
    int v = 99;
    ASSERT_TRUE(tts->SetVolume(c.set));
    ASSERT_TRUE(tts->GetVolume(&v));
    EXPECT_EQ(v, c.readBack);
  }
}

TEST_F(SapiTtsTest, PitchAndRealTimeByIdentifier) {
  bool pending = false;
  int pitch = 0;
  // Negative values act as selectors here: -2 reads back as the highest pitch and -1 as 0.
  ASSERT_TRUE(tts->SetInt(REGID_SapiTTSPitch, -2, &pending));
  ASSERT_TRUE(tts->GetInt(REGID_SapiTTSPitch, &pitch, &pending));
  EXPECT_EQ(pitch, kMaxPitch);
  ASSERT_TRUE(tts->SetInt(REGID_SapiTTSPitch, -1, &pending));
  ASSERT_TRUE(tts->GetInt(REGID_SapiTTSPitch, &pitch, &pending));
  EXPECT_EQ(pitch, 0);
  // Starts as true so that the expected false must come from the call.
  bool realTime = true;
  ASSERT_TRUE(tts->GetBool(REGID_SapiTTSRealTimeSupported, &realTime, &pending));
  EXPECT_FALSE(realTime);
}

}  // namespace
