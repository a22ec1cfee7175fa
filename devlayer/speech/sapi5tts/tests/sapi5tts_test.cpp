// The voice-interface text-to-speech device on the simulated telephone's
// media device: real speech from the synthesiser played in real time,
// a terminating digit that cuts it short, the personality's voice token,
// speed and volume on the device's scales, and the output stream the voice
// writes into.
#include "../../ttsaudio/tests/ttschannel_support.h"
#include "../src/sapi5ttsoutput.h"
#include "com/classreg.h"
#include "platform/text.h"
#include "velim/sapi5tts.h"

using namespace ttstest;
using namespace sapitts;

namespace {

// The token id of the first installed voice speaking 'language'.
std::string TokenOf(const std::u16string& language) {
  // Walks the installed voices until one matches. The result is empty if the enumeration cannot be
  // set up or no voice has the language, which SetUp() turns into a failure.
  ISpObjectTokenCategory* category = nullptr;
  IEnumSpObjectTokens* tokens = nullptr;
  std::string found;
  if (FAILED(CreateInstance(CLSID_SpObjectTokenCategory, IID_ISpObjectTokenCategory,
                            reinterpret_cast<void**>(&category))) ||
      FAILED(category->SetId(kVoicesCategoryId, FALSE)) || FAILED(category->EnumTokens(u"", u"", &tokens)))
    return found;
  ISpObjectToken* token = nullptr;
  while (found.empty() && tokens->Next(1, &token, nullptr) == S_OK) {
    ISpDataKey* attributes = nullptr;
    char16_t* value = nullptr;
    // The comparison is exact, so the caller must write the language just as the voice's attribute
    // does.
    if (SUCCEEDED(token->OpenKey(u"Attributes", &attributes)) &&
        SUCCEEDED(attributes->GetStringValue(u"Language", &value)) && value == language) {
      char16_t* id = nullptr;
      token->GetId(&id);
      // Copied into the string before the COM memory is freed; a non-empty result also ends the
      // loop.
      found = plat::U16ToUtf8(id);
      CoTaskMemFree(id);
    }
    // CoTaskMemFree() ignores null, which value still is when the attributes could not be read.
    CoTaskMemFree(value);
    if (attributes) attributes->Release();
    token->Release();
  }
  tokens->Release();
  category->Release();
  return found;
}

// Must last well beyond the 5 seconds that the terminating digit test allows, or that test would
// pass without any interruption.
constexpr const char* kLongText =
    "This sentence is long enough to keep the line busy for many seconds, so that a key "
    "pressed by the caller in the middle of it has something to interrupt. It goes on and on, "
    "with one more clause after another, until the listener has had quite enough of it.";

// Opens one device on a channel with a small profile of two personalities: number 0 leads to voice
// 0, which has a real token, and number 1 leads to voice 7, for which no token is written. The
// tests speak through the device, pump messages until both it and the media device are idle, and
// then examine what was heard.
class Sapi5TtsTest : public TtsChannelFixture {
 protected:
  void SetUp() override {
    TtsChannelFixture::SetUp();
    OpenChannel(TECHTYPE_Sapi5TTS);
    const std::string token = TokenOf(u"en-us");
    ASSERT_FALSE(token.empty());
    // CdDown() moves relative to the current position, so each of the three entries starts again
    // with CdTech().
    CTechProfile p;
    ASSERT_TRUE(p.CdTech(TECHTYPE_Sapi5TTS) && p.CdDown(REGID_Sapi5TTSVoices) &&
                p.CdDown(ProfileNumber(0)) && p.SetStr(REGID_Sapi5TTSTokenID, token.c_str()));
    ASSERT_TRUE(p.CdTech(TECHTYPE_Sapi5TTS) && p.CdDown(REGID_Personalities) &&
                p.CdDown(ProfileNumber(0)) && p.SetInt(REGID_Sapi5TTSVoiceIndex, 0));
    // The dangling index is deliberate: APersonalityWithoutAVoiceTokenIsRefused relies on it.
    ASSERT_TRUE(p.CdTech(TECHTYPE_Sapi5TTS) && p.CdDown(REGID_Personalities) &&
                p.CdDown(ProfileNumber(1)) && p.SetInt(REGID_Sapi5TTSVoiceIndex, 7));
    DefinePersonality("Anna", TECHTYPE_Sapi5TTS, 0);
    tts = OpenDevice<CSapi5TTS>(0);
    ASSERT_NE(tts, nullptr);
    ASSERT_EQ(tts->GetState(), DEVSTATE_Idle);
  }

  void TearDown() override {
    // The device must reach Closed before the base fixture takes the channel away. The pointer is
    // null if SetUp() stopped early.
    if (tts && tts->GetState() != DEVSTATE_Closed && tts->CloseCommand())
      PumpUntil([&] { return tts->GetState() == DEVSTATE_Closed; });
    TtsChannelFixture::TearDown();
  }

  bool Speak(const std::string& text, const char* term) {
    auto s = Text(text);
    return tts->Speak(*s, term);
  }

  // Waits for both devices, because the speak is over only when the media device has finished its
  // play as well.
  bool WaitIdle(int ms) {
    return PumpUntil([&] { return tts->GetState() == DEVSTATE_Idle && media->GetState() == DEVSTATE_Idle; }, ms);
  }

  CSapi5TTS* tts = nullptr;
};

TEST_F(Sapi5TtsTest, SpeaksHelloWorldAsMulawSpeechOnTheChannel) {
  ASSERT_TRUE(tts->SetPersonality("Anna"));
  ASSERT_TRUE(WaitIdle(3000));
  // Remembers the number of changes so far, so that the check after the speak cannot be met by
  // those from setting the personality.
  const std::size_t seen = monitor.changes.size();
  ASSERT_TRUE(Speak("Hello world", ""));
  EXPECT_EQ(tts->GetState(), DEVSTATE_Speaking);
  ASSERT_TRUE(WaitIdle(10000));
  ASSERT_GT(monitor.changes.size(), seen);
  EXPECT_EQ(monitor.changes.back().to, DEVSTATE_Idle);
  EXPECT_TRUE(monitor.changes.back().success);
  const Heard heard = Listen();
  // The channel was given 8 kHz 8-bit audio: mu-law, written out as linear.
  EXPECT_EQ(heard.rate, 8000u);
  EXPECT_EQ(heard.bits, 8u);
  // Wide bounds: two words take about a second, and the exact length depends on the installed
  // voice.
  EXPECT_GT(heard.Seconds(), 0.5);
  EXPECT_LT(heard.Seconds(), 3.0);
  // A play of the right length could still be silent; the level shows that there was sound in it.
  EXPECT_GT(heard.LoudestRms(), 1000.0);
}

TEST_F(Sapi5TtsTest, ATerminatingDigitCutsTheSpeechShort) {
  ASSERT_TRUE(tts->SetPersonality("Anna"));
  ASSERT_TRUE(WaitIdle(3000));
  ASSERT_TRUE(Speak(kLongText, "#"));
  // The key must fall into a running play, so the test waits for the media device to leave Idle
  // and then lets 700 ms of speech pass.
  ASSERT_TRUE(PumpUntil([&] { return media->GetState() != DEVSTATE_Idle; }, 5000));
  devtest::PumpFor(700);
  ASSERT_TRUE(Key('#'));
  // Three seconds are far less than the text needs, so reaching Idle in time already shows the
  // interruption.
  ASSERT_TRUE(WaitIdle(3000));
  EXPECT_EQ(tts->GetState(), DEVSTATE_Idle);
  // The whole text would take well over ten seconds.
  EXPECT_LT(Listen().Seconds(), 5.0);
  // The voice was stopped and made afresh: the next speak runs to its end.
  ASSERT_TRUE(Speak("Again", ""));
  ASSERT_TRUE(WaitIdle(10000));
  EXPECT_GT(Listen().Seconds(), 0.2);
}

TEST_F(Sapi5TtsTest, SpeedAndVolumeKeepToTheDeviceScales) {
  ASSERT_TRUE(tts->SetPersonality("Anna"));
  ASSERT_TRUE(WaitIdle(3000));
  struct Case {
    int set, readBack;
  };
  // Volume runs from -10 to 0 and values outside are brought to the nearer end: -25 reads back as
  // -10, and 4 as 0.
  for (const Case& c : {Case{-3, -3}, Case{0, 0}, Case{-10, -10}, Case{-25, -10}, Case{4, 0}}) {
    SCOPED_TRACE(c.set);
    // Lies outside both scales, so a getter that returned true without filling it would be
    // noticed.
    int v = 99;
    ASSERT_TRUE(tts->SetVolume(c.set));
    ASSERT_TRUE(tts->GetVolume(&v));
    EXPECT_EQ(v, c.readBack);
  }
  // Speed runs from -10 to 10, so 25 reads back as 10 and -11 as -10.
  for (const Case& c : {Case{25, 10}, Case{-4, -4}, Case{-11, -10}, Case{0, 0}}) {
    SCOPED_TRACE(c.set);
    int v = 99;
    ASSERT_TRUE(tts->SetSpeed(c.set));
    ASSERT_TRUE(tts->GetSpeed(&v));
    EXPECT_EQ(v, c.readBack);
  }
}

TEST_F(Sapi5TtsTest, APersonalityWithoutAVoiceTokenIsRefused) {
  CProfile p;
  // Raises the count to 2, so that the personality at index 1 is within range and can be found by
  // name.
  ASSERT_TRUE(p.SetInt(REGID_TtsPersonalityCount, 2));
  ASSERT_TRUE(p.CdRoot() && p.Cd(REGID_TtsPersonalities, ProfileNumber(1)));
  ASSERT_TRUE(p.SetStr(REGID_PersonalityName, "Nobody") && p.SetInt(REGID_PersonalityTechType, TECHTYPE_Sapi5TTS) &&
              p.SetInt(REGID_PersonalityTechIndex, 1));
  // The refusal may show at once or only after messages were pumped, so the test accepts a failure
  // at any of the three stages.
  EXPECT_FALSE(tts->SetPersonality("Nobody") && WaitIdle(3000) && tts->IsPersonalitySet());
  // The 7 in the text proves the whole path: name "Nobody", technology index 1, voice index 7, no
  // token there.
  ExpectError("Sapi5TTS", 14, "Sapi5TTSTokenID profile key not found at Voice index 7");
}

// The stream the voice writes into, detached from any device.
TEST(Sapi5TtsOutputStream, AnswersAsAWriteOnlyMulawStream) {
  // Starts with the one reference of its creator. Each successful query below adds one that is
  // released in the loop.
  auto* s = new CSapi5TTSOutputStream(CDataFormat(CODING_Mulaw, 8000, 8, 1));
  for (const IID* iid : {&IID_ISpStreamFormat, &IID_IStream, &IID_ISequentialStream, &IID_IUnknown}) {
    void* p = nullptr;
    EXPECT_EQ(s->QueryInterface(*iid, &p), S_OK);
    if (p) s->Release();
  }
  void* none = nullptr;
  EXPECT_EQ(s->QueryInterface(IID_ISpVoice, &none), E_NOINTERFACE);
  ULONG n = 7;
  // The stream only takes data, so a read delivers nothing. With no device attached, a write has
  // nowhere to go and fails.
  EXPECT_EQ(s->Read(&n, 1, &n), S_FALSE);
  EXPECT_EQ(s->Write("abc", 3, &n), E_FAIL);
  EXPECT_EQ(s->Commit(0), E_FAIL);
  EXPECT_EQ(s->LockRegion(0, 1, 0), STG_E_INVALIDFUNCTION);
  EXPECT_EQ(s->Stat(nullptr, 0), STG_E_ACCESSDENIED);
  GUID id{};
  WaveFormatEx* f = nullptr;
  ASSERT_EQ(s->GetFormat(&id, &f), S_OK);
  EXPECT_EQ(id, SPDFID_WaveFormatEx);
  // 7 is the wave format tag of mu-law.
  EXPECT_EQ(f->wFormatTag, 7);
  EXPECT_EQ(f->nSamplesPerSec, 8000u);
  EXPECT_EQ(f->wBitsPerSample, 8);
  EXPECT_EQ(f->nChannels, 1);
  // GetFormat() allocates the structure with the COM allocator, and the caller has to free it.
  CoTaskMemFree(f);
  // Reaching 0 shows that the queries and releases above balanced; one leaked reference would give
  // 1.
  EXPECT_EQ(s->Release(), 0u);
}

}  // namespace
