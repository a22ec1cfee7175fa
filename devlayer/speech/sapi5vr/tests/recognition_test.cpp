// Real speech through the recognition interface: espeak-ng's voice as 8 kHz
// mu-law telephone audio, read by the recogniser from an input stream and
// decoded against the device's grammar files.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../../../core/tests/layer_env.h"
#include "com/classreg.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/window.h"
#include "sapi/asr/sapi_asr.h"
#include "spoken_audio.h"
#include "velim/dataformat.h"
#include "velim/waveformat.h"

namespace {

using sapi5vrtest::MulawSilence;
using sapi5vrtest::SpokenMulaw;

// Takes the directory from the environment, or the working directory if the variable isn't set.
std::string GrammarFile(const char* name) {
  const char* dir = std::getenv("QEL_SAPI5VR_GRAMMARS");
  return std::string(dir ? dir : ".") + "/" + name;
}

// What the owner thread heard of one recognition.
struct Heard {
  std::vector<int> events;
  std::string text;
  // 99 lies outside the range from low to high confidence, so a result whose phrase was never read
  // fails the range check.
  signed char confidence = 99;
};

// Holds the objects of one recognition and what it reported. Start hands the session's own address
// to the callback, so a session must not be moved or destroyed while events can still be
// delivered.
struct Session {
  com::ComPtr<ISpRecognizer> recognizer;
  com::ComPtr<ISpRecoContext> context;
  com::ComPtr<ISpRecoGrammar> grammar;
  Heard heard;

  static void OnEvents(WPARAM, LPARAM self) {
    auto* s = reinterpret_cast<Session*>(self);
    SPEVENT e{};
    ULONG n = 0;
    // Takes events until the queue is empty, because one notification can stand for several of
    // them.
    while (s->context->GetEvents(1, &e, &n) == S_OK && n == 1) {
      s->heard.events.push_back(e.eEventId);
      if (e.eEventId == SPEI_RECOGNITION) {
        // The event carries a reference to the result, which the Release at the end of this branch
        // gives back.
        auto* result = reinterpret_cast<ISpRecoResult*>(e.lParam);
        char16_t* text = nullptr;
        SPPHRASE* phrase = nullptr;
        // TRUE asks for the grammar's replacement text where it has one. The text and the phrase
        // are task memory that is freed here once the values have been copied.
        if (SUCCEEDED(result->GetText(0, SP_GETWHOLEPHRASE, TRUE, &text, nullptr))) {
          s->heard.text = plat::U16ToUtf8(text);
          CoTaskMemFree(text);
        }
        if (SUCCEEDED(result->GetPhrase(&phrase))) {
          s->heard.confidence = phrase->Rule.Confidence;
          CoTaskMemFree(phrase);
        }
        result->Release();
      }
    }
  }

  // Each step runs only if the ones before it succeeded, so the returned code is that of the first
  // failure. Activation comes last, as it needs the input to be set already.
  HRESULT Start(ISpStreamFormat* input, const char* grammarFile) {
    HRESULT hr = SpCreateInprocRecognizer(recognizer.Put());
    if (SUCCEEDED(hr)) hr = recognizer->SetInput(input, FALSE);
    if (SUCCEEDED(hr)) hr = recognizer->CreateRecoContext(context.Put());
    if (SUCCEEDED(hr)) hr = context->CreateGrammar(1, grammar.Put());
    if (SUCCEEDED(hr)) hr = context->SetNotifyCallbackFunction(&Session::OnEvents, 0, reinterpret_cast<LPARAM>(this));
    const ULONGLONG interest =
        SPFEI(SPEI_PHRASE_START) | SPFEI(SPEI_RECOGNITION) | SPFEI(SPEI_FALSE_RECOGNITION);
    // The first mask selects the events that notify, the second those that are queued; OnEvents
    // needs both, since it is woken by one and reads the other.
    if (SUCCEEDED(hr)) hr = context->SetInterest(interest, interest);
    if (SUCCEEDED(hr)) hr = grammar->LoadCmdFromFile(plat::Utf8ToU16(GrammarFile(grammarFile)).c_str(), SPLO_STATIC);
    // A null name applies to the grammar's top-level rules. Auto-pause holds recognition after a
    // result, in keeping with the single result the tests expect.
    if (SUCCEEDED(hr)) hr = grammar->SetRuleState(nullptr, nullptr, SPRS_ACTIVE_WITH_AUTO_PAUSE);
    if (SUCCEEDED(hr)) hr = grammar->SetGrammarState(SPGS_ENABLED);
    if (SUCCEEDED(hr)) hr = recognizer->SetRecoState(SPRST_ACTIVE);
    return hr;
  }

  // Pumps the thread's messages until a result or its absence was heard.
  bool WaitForEnd(int ms) {
    // Events reach OnEvents through this thread's messages, so without the dispatching below
    // nothing would be heard. A phrase start alone doesn't end the wait; a result or a false
    // recognition does.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      MSG m;
      while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);
      for (int e : heard.events)
        if (e == SPEI_RECOGNITION || e == SPEI_FALSE_RECOGNITION) return true;
      Sleep(5);
    }
    return false;
  }

  void Stop() {
    // The recogniser is null if Start failed at its first step.
    if (recognizer) recognizer->SetRecoState(SPRST_INACTIVE_WITH_PURGE);
  }
};

// The expected text is the grammar's, not the words spoken: "one two three four" is shown as "1 2
// 3 4".
struct SpeechCase {
  const char* spoken;
  const char* grammar;
  const char* shown;
};

// The recogniser reports refused formats through the device layer's error
// client, which the layer's environment provides.
class Recognition : public LayerEnv {};

TEST_F(Recognition, SpokenTelephoneAudioGivesTheGrammarsText) {
  const SpeechCase cases[] = {
      {"yes", "YesNo.xml", "yes"},
      {"no", "YesNo.xml", "no"},
      {"one two three four", "Digits.xml", "1 2 3 4"},
  };
  for (const SpeechCase& c : cases) {
    const std::string speech = SpokenMulaw(c.spoken);
    ASSERT_FALSE(speech.empty()) << c.spoken;
    // Declared before the session so that it is destroyed after it: the recogniser works on a
    // pointer to this stream.
    sapi5vrtest::MemoryInput input(MulawSilence(500) + speech + MulawSilence(1500));
    Session s;
    ASSERT_EQ(s.Start(&input, c.grammar), S_OK) << c.spoken;
    ASSERT_TRUE(s.WaitForEnd(20000)) << c.spoken;
    s.Stop();
    // The whole list is compared, so a repeated phrase start or a second result would fail the
    // test as well.
    EXPECT_EQ(s.heard.events, (std::vector<int>{SPEI_PHRASE_START, SPEI_RECOGNITION})) << c.spoken;
    EXPECT_EQ(s.heard.text, c.shown) << c.spoken;
    EXPECT_GE(s.heard.confidence, SP_LOW_CONFIDENCE);
    EXPECT_LE(s.heard.confidence, SP_HIGH_CONFIDENCE);
  }
}

TEST_F(Recognition, SilenceStartsNoPhrase) {
  sapi5vrtest::MemoryInput input(MulawSilence(3000));
  Session s;
  ASSERT_EQ(s.Start(&input, "YesNo.xml"), S_OK);
  EXPECT_FALSE(s.WaitForEnd(1500));
  // Waits at most 400 times 5 ms, two seconds, for the rest of the audio to be read.
  for (int i = 0; i < 400 && !input.Drained(); ++i) Sleep(5);
  EXPECT_TRUE(input.Drained()) << "the recogniser reads all the while";
  s.Stop();
  // Messages still queued when the recogniser stopped are delivered first; otherwise a late event
  // would go unnoticed by the check below.
  MSG m;
  while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  EXPECT_TRUE(s.heard.events.empty());
}

TEST_F(Recognition, RefusedGrammarsAndFormats) {
  sapi5vrtest::MemoryInput input(MulawSilence(100));
  Session s;
  ASSERT_EQ(SpCreateInprocRecognizer(s.recognizer.Put()), S_OK);
  ASSERT_EQ(s.recognizer->CreateRecoContext(s.context.Put()), S_OK);
  ASSERT_EQ(s.context->CreateGrammar(1, s.grammar.Put()), S_OK);
  EXPECT_TRUE(FAILED(s.grammar->LoadCmdFromFile(u"/nonexistent/YesNo.xml", SPLO_STATIC)));
  EXPECT_EQ(s.recognizer->SetRecoState(SPRST_ACTIVE), SPERR_UNINITIALIZED) << "no input yet";
  // A rate the converters cannot reach the engine from.
  input.coding = CODING_Unicode;
  // The format is accepted here and refused only on activation, so both return codes are checked.
  ASSERT_EQ(s.recognizer->SetInput(&input, FALSE), S_OK);
  EXPECT_EQ(s.recognizer->SetRecoState(SPRST_ACTIVE), SPERR_UNSUPPORTED_FORMAT);
}

}  // namespace
