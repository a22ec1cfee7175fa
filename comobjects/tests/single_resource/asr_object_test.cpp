// The recognition object's own members on a call: the caller's spoken
// "yes" recognised by the yes/no member, the prompt's sound file types,
// and the refusals of bad arguments.
#include "resource_board.h"

#include "sim/board.h"

#include <algorithm>
#include <filesystem>

namespace srtest {
namespace {

constexpr long kVox24K = 0;
constexpr long kVox64K = 3;
constexpr long kWavePlayAny = 20;
constexpr long kPlayAny = 21;

class AsrObject : public ResourceBoardTest {
 protected:
  void SetUp() override {
    ResourceBoardTest::SetUp();
    AnswerLine();
    asr_ = Create(u"Halvern.AsrObj");
    ASSERT_TRUE(asr_);
    ASSERT_EQ(Do(u"Assign", {I(0)}), S_OK) << LastErrorText();
    ASSERT_EQ(Do(u"ListenTo", {I(kResTypeTrunk), I(0)}), S_OK) << LastErrorText();
    prompt_ = Path("prompt.vox");
    ASSERT_TRUE(WriteFile(prompt_, kPromptBytes));
  }
  void TearDown() override {
    asr_.Reset();
    ResourceBoardTest::TearDown();
  }
  HRESULT Do(const char16_t* name, std::vector<com::Variant> args = {}, com::Variant* result = nullptr) {
    return Call(asr_.Get(), name, std::move(args), result);
  }

  // Read as 8 kHz mu-law, the prompt reaches the caller byte for byte.
  inline static const std::string kPromptBytes = std::string(2400, '\x7F');
  com::ComPtr<IDispatch> asr_;
  std::string prompt_;
};

TEST_F(AsrObject, TheCallersYesIsTheYesNoHypothesis) {
  const std::string speech = SpokenMulaw("yes");
  ASSERT_FALSE(speech.empty());
  ASSERT_TRUE(WriteFile(Path("caller.ul"), MulawSilence(1000) + speech + MulawSilence(3000)));
  ASSERT_EQ(Do(u"EnableAsync"), S_OK) << LastErrorText();
  ASSERT_EQ(Do(u"PlayAndRecogYesNo", {S(prompt_), I(kVox64K)}), S_OK) << LastErrorText();
  // The line plays in real time: the caller speaks once the device listens.
  ASSERT_EQ(simboard::Source(1, "file:" + Path("caller.ul") + "@mulaw/8000"), "");
  ASSERT_TRUE(Idle(asr_.Get(), 30000));
  ASSERT_EQ(Do(u"WaitAsync"), S_OK) << LastErrorText();
  com::Variant count, text;
  ASSERT_EQ(Do(u"GetHypoCount", {}, &count), S_OK) << LastErrorText();
  ASSERT_EQ(count.lVal, 1);
  ASSERT_EQ(Do(u"GetHypoStr", {I(1)}, &text), S_OK) << LastErrorText();
  EXPECT_EQ(Text(text), "yes");
}

// What the caller heard in two runs, the same up to the shorter: the
// record beep after the prompt is cut where the recognition ends, which a
// busy machine can move by a frame.
bool SameUpToTheShorter(const std::string& a, const std::string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  return n > 0 && a.compare(0, n, b, 0, n) == 0;
}

// The far end keeps the prompt as the channel played it: a file read as
// 6 kHz ADPCM (the default, PlayAny and Vox24K alike) reaches it otherwise
// than the same file read as 8 kHz mu-law.
TEST_F(AsrObject, ThePromptIsReadInTheFormatOfItsSoundFileType) {
  const std::vector<com::Variant> cases[] = {{S(prompt_)}, {S(prompt_), I(kPlayAny)}, {S(prompt_), I(kVox24K)},
                                             {S(prompt_), I(kVox64K)}};
  std::vector<std::string> heard;
  for (const auto& args : cases) {
    simboard::ClearCaptures();
    ASSERT_EQ(Do(u"PlayAndRecogDigit", args), S_OK) << LastErrorText();
    ASSERT_TRUE(Idle(asr_.Get(), 15000));
    heard.push_back(simboard::Heard(1));
  }
  EXPECT_TRUE(SameUpToTheShorter(heard[1], heard[0])) << "PlayAny is the default";
  EXPECT_TRUE(SameUpToTheShorter(heard[2], heard[0])) << "Vox24K reads as PlayAny";
  EXPECT_FALSE(SameUpToTheShorter(heard[3], heard[0])) << "Vox64K reads otherwise";
}

// Prompt names are found as the engine finds file names: either separator,
// any letter case, letters beyond ASCII.
TEST_F(AsrObject, APromptIsFoundWhateverItsSeparatorsAndCase) {
  std::filesystem::create_directories(Path("Prompts"));
  ASSERT_TRUE(WriteFile(Path("Prompts/Grüße.vox"), kPromptBytes));
  simboard::ClearCaptures();
  ASSERT_EQ(Do(u"PlayAndRecogDigit", {S(Path("PROMPTS\\grüße.VOX")), I(kVox64K)}), S_OK) << LastErrorText();
  ASSERT_TRUE(Idle(asr_.Get(), 15000));
  EXPECT_EQ(simboard::Heard(1).rfind(kPromptBytes, 0), 0u) << "the caller heard the prompt first";
}

TEST_F(AsrObject, BadArgumentsStartNothing) {
  simboard::ClearCaptures();
  EXPECT_EQ(Do(u"PlayAndRecogYesNo", {S(prompt_), I(kWavePlayAny)}), ObjectError(20011));
  EXPECT_EQ(LastErrorText(), "Invalid Sound File Type.\n");
  com::Variant nullName;
  nullName.vt = VT_BSTR;
  nullName.bstrVal = nullptr;
  EXPECT_EQ(Do(u"PlayAndRecogUser", {nullName, S("user")}), ObjectError(20011));
  EXPECT_EQ(LastErrorText(), "Internal error.  Attempting to access a NULL filename.\n");
  EXPECT_EQ(Do(u"PlayAndRecogUser", {S(""), S("user")}), ObjectError(20004)) << "the file cannot be opened";
  EXPECT_EQ(Do(u"GetFieldValue", {S("field"), I(0)}), ObjectError(20011));
  EXPECT_EQ(Do(u"PlayAndRecogYesNo", {S(prompt_), S("loud")}), ObjectError(20001));
  EXPECT_TRUE(Idle(asr_.Get(), 1000));
  EXPECT_TRUE(simboard::Heard(1).empty());
}

TEST_F(AsrObject, AStopToneMemberWithoutStopTonesIsItsPlainTwin) {
  std::vector<std::string> heard;
  for (const char16_t* member : {u"PlayAndRecogYesNo", u"PlayAndRecogYesNoStopTones"}) {
    simboard::ClearCaptures();
    std::size_t from = log_->Lines().size();
    ASSERT_EQ(Do(member, {S(prompt_), I(kVox64K)}), S_OK) << LastErrorText();
    ASSERT_TRUE(Idle(asr_.Get(), 15000));
    heard.push_back(simboard::Heard(1));
    EXPECT_EQ(heard.back().rfind(kPromptBytes, 0), 0u) << "the caller heard the prompt, then the beep";
    EXPECT_GT(heard.back().size(), kPromptBytes.size()) << "the beep";
    if (std::u16string_view(member).ends_with(u"StopTones")) {
      EXPECT_TRUE(log_->WaitFor("SoundFileType=3 StopTones=\"\"", from));
    }
  }
  EXPECT_TRUE(SameUpToTheShorter(heard[1], heard[0]));
}

}  // namespace
}  // namespace srtest
