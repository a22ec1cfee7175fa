// The text-to-speech object's own members on a call: speech of the text
// from its offset on the caller's line, the stop-tone shorthand, the empty
// text, and speaking before a personality is chosen.
#include "resource_board.h"

#include "sim/board.h"

#include <filesystem>

namespace srtest {
namespace {


constexpr const char* kLongText =
    "This sentence is long enough to keep the line busy for many seconds, so that a key pressed by the caller in "
    "the middle of it has something to interrupt, and it goes on with one more clause after another.";

class TtsObject : public ResourceBoardTest {
 protected:
  void SetUp() override {
    ResourceBoardTest::SetUp();
    AnswerLine();
    tts_ = Create(u"Halvern.TtsObj");
    ASSERT_TRUE(tts_);
    ASSERT_EQ(Do(u"Assign", {I(0)}), S_OK) << LastErrorText();
    ASSERT_EQ(Do(u"ListenTo", {I(kResTypeTrunk), I(0)}), S_OK) << LastErrorText();
  }
  void TearDown() override {
    tts_.Reset();
    ResourceBoardTest::TearDown();
  }
  HRESULT Do(const char16_t* name, std::vector<com::Variant> args = {}, com::Variant* result = nullptr) {
    return Call(tts_.Get(), name, std::move(args), result);
  }
  // Speaks and waits until the speech ended; the seconds the caller heard.
  double Spoken(std::vector<com::Variant> args) {
    simboard::ClearCaptures();
    EXPECT_EQ(Do(u"SpeakString", std::move(args)), S_OK) << LastErrorText();
    EXPECT_TRUE(Idle(tts_.Get(), 20000));
    Pump();
    return HeardSeconds();
  }
  void Personality() { ASSERT_EQ(Do(u"SetPersonality", {S("Anna")}), S_OK) << LastErrorText(); }

  com::ComPtr<IDispatch> tts_;
};

TEST_F(TtsObject, SpeakingBeforeAPersonalityIsRefusedByTheDevice) {
  EXPECT_EQ(Do(u"SpeakString", {S("Hello world")}), ObjectError(20004));
  EXPECT_NE(LastErrorText().find("The TTS Personality must be set before performing any other TTS action."),
            std::string::npos)
      << LastErrorText();
}

TEST_F(TtsObject, TheTextIsSpokenFromItsOffset) {
  Personality();
  const double whole = Spoken({S("Hello world")});
  EXPECT_GT(whole, 0.5);
  EXPECT_LT(whole, 3.0);
  const double tail = Spoken({S("Hello world"), I(5)});
  EXPECT_GT(tail, 0.2);
  EXPECT_LT(tail, whole - 0.2) << "\" world\" alone";
  EXPECT_EQ(Spoken({S("")}), 0.0) << "an empty text speaks nothing";
}

// A text file is found as the engine finds file names: either separator,
// any letter case, letters beyond ASCII.
TEST_F(TtsObject, AFileIsFoundWhateverItsSeparatorsAndCase) {
  Personality();
  std::filesystem::create_directories(Path("Texts"));
  ASSERT_TRUE(WriteFile(Path("Texts/Grüße.txt"), "Hello world"));
  simboard::ClearCaptures();
  ASSERT_EQ(Do(u"SpeakFile", {S(Path("TEXTS\\grüße.TXT"))}), S_OK) << LastErrorText();
  EXPECT_TRUE(Idle(tts_.Get(), 20000));
  Pump();
  EXPECT_GT(HeardSeconds(), 0.5);
}

TEST_F(TtsObject, APlusStandsForEveryKey) {
  Personality();
  simboard::ClearCaptures();
  ASSERT_EQ(Do(u"EnableAsync"), S_OK) << LastErrorText();
  ASSERT_EQ(Do(u"SpeakString", {S(kLongText), I(0), S("+")}), S_OK) << LastErrorText();
  ASSERT_TRUE(PumpUntil([] { return HeardSeconds() > 0.5; }, 10000));
  ASSERT_EQ(simboard::Dtmf(1, "5"), "");
  ASSERT_TRUE(Idle(tts_.Get(), 5000)) << "the key ended the speech";
  ASSERT_EQ(Do(u"WaitAsync"), S_OK) << LastErrorText();
  EXPECT_LT(HeardSeconds(), 5.0);
}

}  // namespace
}  // namespace srtest
