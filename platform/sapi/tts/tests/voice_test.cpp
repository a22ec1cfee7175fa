// The voice over the synthesiser: tokens and their attributes, speech
// written into the caller's stream in the format it asks for, the rate's
// effect, and a purge that stops what is spoken.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <vector>

#include "com/classreg.h"
#include "sapi/tts/engine.h"
#include "sapi/tts/sapi5.h"

using namespace sapitts;

namespace {

// Collects what the voice writes; answers 16-bit linear at 'rate'.
class Capture : public ISpStreamFormat {
 public:
  explicit Capture(int rate) : rate_(rate) {}
  // No reference is counted here, and AddRef and Release give fixed numbers. The tests that use a
  // Capture keep it on the stack and declare it before the Voice, so the Voice goes first and lets
  // go of a stream that still exists.
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (iid != IID_ISpStreamFormat && iid != IID_IUnknown) return E_NOINTERFACE;
    *out = this;
    return S_OK;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT Read(void*, ULONG, ULONG*) override { return S_FALSE; }
  HRESULT Write(const void* data, ULONG size, ULONG* written) override {
    // The voice writes from the engine thread while a test may call Size, hence the lock.
    std::lock_guard guard(lock);
    const auto* b = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), b, b + size);
    if (written) *written = size;
    return S_OK;
  }
  HRESULT Seek(LONGLONG, DWORD, ULONGLONG*) override { return S_OK; }
  HRESULT SetSize(ULONGLONG) override { return S_FALSE; }
  HRESULT CopyTo(IStream*, ULONGLONG, ULONGLONG*, ULONGLONG*) override { return S_FALSE; }
  HRESULT Commit(DWORD) override { return S_OK; }
  HRESULT Revert() override { return S_OK; }
  HRESULT LockRegion(ULONGLONG, ULONGLONG, DWORD) override { return S_OK; }
  HRESULT UnlockRegion(ULONGLONG, ULONGLONG, DWORD) override { return S_OK; }
  HRESULT Stat(STATSTG*, DWORD) override { return S_OK; }
  HRESULT Clone(IStream**) override { return S_FALSE; }
  // Hands the format over in task memory, because the voice frees it with CoTaskMemFree. The
  // format is 16-bit mono, 2 bytes a sample, so a rate of 22050 would mean 44100 bytes a second.
  HRESULT GetFormat(GUID* id, WaveFormatEx** format) override {
    *id = SPDFID_WaveFormatEx;
    *format = static_cast<WaveFormatEx*>(CoTaskMemAlloc(sizeof(WaveFormatEx)));
    **format = WaveFormatEx{sapi::kWaveFormatPcm, 1, static_cast<uint32_t>(rate_),
                            static_cast<uint32_t>(rate_ * 2), 2, 16, 0};
    return S_OK;
  }
  std::size_t Size() {
    std::lock_guard guard(lock);
    return bytes.size();
  }

  std::mutex lock;
  std::vector<uint8_t> bytes;

 private:
  int rate_;
};

// Makes the voice through its class id, as a client would, and releases it at the end of the
// scope. The last release runs SpVoice's destructor, which purges.
struct Voice {
  ISpVoice* v = nullptr;
  Voice() { EXPECT_EQ(CreateInstance(CLSID_SpVoice, IID_ISpVoice, reinterpret_cast<void**>(&v)), S_OK); }
  ~Voice() {
    if (v) v->Release();
  }
};

int EngineRate() { return sapi::tts::Engine::Instance().SampleRate(); }

TEST(SapiVoice, TokensCarryDistinctIdsAndTheirAttributes) {
  ISpObjectTokenCategory* category = nullptr;
  ASSERT_EQ(CreateInstance(CLSID_SpObjectTokenCategory, IID_ISpObjectTokenCategory,
                           reinterpret_cast<void**>(&category)), S_OK);
  IEnumSpObjectTokens* tokens = nullptr;
  EXPECT_NE(category->EnumTokens(u"", u"", &tokens), S_OK) << "no category id set yet";
  ASSERT_EQ(category->SetId(kVoicesCategoryId, FALSE), S_OK);
  ASSERT_EQ(category->EnumTokens(u"", u"", &tokens), S_OK);
  std::set<std::u16string> ids;
  bool english = false;
  ISpObjectToken* token = nullptr;
  // Next answers S_OK as long as it can fill the request for one token and S_FALSE when none is
  // left, which ends the loop.
  while (tokens->Next(1, &token, nullptr) == S_OK) {
    char16_t* id = nullptr;
    ASSERT_EQ(token->GetId(&id), S_OK);
    // rfind from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(std::u16string(id).rfind(std::u16string(kVoicesCategoryId) + u"\\Tokens\\", 0), 0u);
    EXPECT_TRUE(ids.insert(id).second);
    CoTaskMemFree(id);
    ISpDataKey* attributes = nullptr;
    ASSERT_EQ(token->OpenKey(u"Attributes", &attributes), S_OK);
    char16_t* language = nullptr;
    ASSERT_EQ(attributes->GetStringValue(u"Language", &language), S_OK);
    english = english || std::u16string(language) == u"en-us";
    CoTaskMemFree(language);
    char16_t* none = nullptr;
    EXPECT_EQ(attributes->GetStringValue(u"Colour", &none), SPERR_NOT_FOUND);
    attributes->Release();
    token->Release();
  }
  EXPECT_GT(ids.size(), 10u);
  EXPECT_TRUE(english);
  tokens->Release();
  category->Release();
  // A token made on its own has no voice until SetId finds one, and an id outside the installed
  // voices must be refused.
  ISpObjectToken* unknown = nullptr;
  ASSERT_EQ(CreateInstance(CLSID_SpObjectToken, IID_ISpObjectToken, reinterpret_cast<void**>(&unknown)), S_OK);
  EXPECT_EQ(unknown->SetId(nullptr, u"HKEY_LOCAL_MACHINE\\nothing", FALSE), SPERR_NOT_FOUND);
  unknown->Release();
}

TEST(SapiVoice, SpeaksIntoTheStreamAndFasterRatesSpeakShorter) {
  struct Case {
    long rate;
    std::size_t bytes = 0;
  } cases[] = {{-5}, {0}, {10}};
  // Each rate gets its own stream and voice, so the byte counts can be compared and no setting
  // carries over.
  for (Case& c : cases) {
    Capture out(EngineRate());
    Voice voice;
    ASSERT_EQ(voice.v->SetOutput(&out, FALSE), S_OK);
    ASSERT_EQ(voice.v->SetRate(c.rate), S_OK);
    // Flags of 0 make Speak wait for the job, so the size and the word position are read after the
    // speech.
    ASSERT_EQ(voice.v->Speak(u"The quick brown fox jumps over the lazy dog.", 0, nullptr), S_OK);
    c.bytes = out.Size();
    SPVOICESTATUS status{};
    ASSERT_EQ(voice.v->GetStatus(&status, nullptr), S_OK);
    EXPECT_GT(status.ulInputWordPos, 30u) << "the last word was reached";
  }
  // About two and a half seconds at the normal rate.
  EXPECT_GT(cases[1].bytes, static_cast<std::size_t>(EngineRate() * 2 * 1.5));
  // A second of audio is the rate times 2 bytes, so the two bounds stand for 1.5 and 5 seconds.
  EXPECT_LT(cases[1].bytes, static_cast<std::size_t>(EngineRate() * 2 * 5));
  EXPECT_GT(cases[0].bytes, cases[1].bytes);
  // Rate 10 asks for three times the normal speed, so about a third of the bytes; comparing with
  // half leaves a margin, also for the clamp in WordsPerMinute.
  EXPECT_LT(cases[2].bytes, cases[1].bytes / 2);
  Voice voice;
  EXPECT_EQ(voice.v->SetRate(11), E_INVALIDARG);
  EXPECT_EQ(voice.v->SetVolume(101), E_INVALIDARG);
}

TEST(SapiVoice, AFormatWithoutAConverterIsRefused) {
  // SetOutput accepts the stream all the same: the format is read only when there is text to
  // speak, so the refusal shows in Speak.
  Capture out(EngineRate() / 2);
  Voice voice;
  ASSERT_EQ(voice.v->SetOutput(&out, FALSE), S_OK);
  EXPECT_EQ(voice.v->Speak(u"Hello", 0, nullptr), SPERR_UNSUPPORTED_FORMAT);
}

TEST(SapiVoice, APurgeStopsTheSpeechUnderWay) {
  Capture out(EngineRate());
  Voice voice;
  ASSERT_EQ(voice.v->SetOutput(&out, FALSE), S_OK);
  std::u16string text;
  for (int i = 0; i < 200; ++i) text += u"Another sentence that takes its time to say. ";
  ASSERT_EQ(voice.v->Speak(text.c_str(), SPF_ASYNC, nullptr), S_OK);
  // Empty text with the purge flag only stops the speech. Purge waits for the job, so the size
  // read next must not grow any more.
  ASSERT_EQ(voice.v->Speak(u"", SPF_PURGEBEFORESPEAK, nullptr), S_OK);
  const std::size_t stopped = out.Size();
  // Two hundred sentences would be several minutes of audio.
  EXPECT_LT(stopped, static_cast<std::size_t>(EngineRate() * 2 * 60));
  EXPECT_EQ(out.Size(), stopped);
}

}  // namespace
