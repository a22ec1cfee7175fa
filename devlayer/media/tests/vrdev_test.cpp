// Speech recognition device base: the play-and-recognise commands and their
// prompt, the borrowed media partner, the result queries and the word
// helpers.
#include <functional>
#include <map>

#include "speechdev_support.h"
#include "velim/ovglobal.h"
#include "velim/vrdev.h"

using namespace speechtest;
using devtest::PumpUntil;
using mediatest::Mode;

namespace {

// Words of one hypothesis: text, id, score.
struct Word {
  const char* text;
  int id, score;
};

// Hooks that start a command leave a label in calls and then either finish at once or hand the
// prompt to the media partner. The tests take Idle as the sign that a command has ended, so each
// such hook must lead back to it, directly or through OnMediaCommandComplete.
class FakeVr : public CVRDev {
 public:
  TECHTYPE GetTechType() override { return TECHTYPE_SWVR; }
  bool DoOpen() override { return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__); }
  bool DoClose() override { return SetState(DEVSTATE_Closed, true, __FILE__, __LINE__); }
  bool DoReset() override {
    // Counted so that a test can tell one reset from none or a repeated one; the state alone would
    // look the same.
    ++resets;
    return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
  }
  bool DoAbort() override { return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__); }
  bool DoEventNotify(const CEvent&) override { return true; }
  bool GetRouterInfoFactory(CRouterInfoFactory** factory) override {
    // Static because the caller gets a bare pointer that must stay valid after this call returns.
    static TRouterInfoFactory<CScBusRouterInfo> f;
    *factory = &f;
    return true;
  }
  bool DoListen(TECHTYPE, int) override { return OperationCompleteListen(true); }
  bool DoUnlisten() override { return OperationCompleteUnlisten(true); }
  bool UsesProxyServer() override { return true; }
  bool GetDependentServerResType(RESTYPE* res) override {
    *res = RESTYPE_Media;
    return true;
  }

  bool NeedMedia(bool* need) override { return Yes(need, true); }
  bool DoPlayAndRecogYesNo(const char* t) override { return Recog("yesno", t); }
  bool DoPlayAndRecogDigit(const char* t) override { return Recog("digit", t); }
  bool DoPlayAndRecogDigits(int lo, int hi, const char* t) override {
    // The bounds become part of the label, so 3 and 8 give "digits:3-8" and swapped or lost limits
    // show up in calls.
    return Recog("digits:" + Range(lo, hi), t);
  }
  bool DoPlayAndRecogInt(const char* t) override { return Recog("int", t); }
  bool DoPlayAndRecogDate(const char* t) override { return Recog("date", t); }
  bool DoPlayAndRecogTime(const char* t) override { return Recog("time", t); }
  bool DoPlayAndRecogPhoneNumber(const char* t) override { return Recog("phone", t); }
  bool DoPlayAndRecogAlpha(int lo, int hi, const char* t) override {
    return Recog("alpha:" + Range(lo, hi), t);
  }
  bool DoPlayAndRecogAlphaNum(int lo, int hi, const char* t) override {
    return Recog("alnum:" + Range(lo, hi), t);
  }
  bool DoPlayAndRecogMoney(const char* t) override { return Recog("money", t); }
  bool DoPlayAndRecogUser(const char* g, const char* t) override {
    return Recog(std::string("user:") + g, t);
  }
  bool DoPlayAndRecogGrammar(const char* g, const char* t) override {
    return Recog(std::string("grammar:") + g, t);
  }
  bool DoRecogForm(const char* form) override { return Finish(std::string("form:") + form); }
  bool DoStartSession() override { return Finish("start"); }
  bool DoEndSession() override { return Finish("end"); }
  bool DoIsDTMFSupported(bool* s) override { return Yes(s, true); }
  bool DoDisableWordSpotting() override { return Did("nospot"); }
  bool DoEnableWordSpotting(const char* w) override { return Did(std::string("spot:") + w); }
  bool DoGetHypoCount(int* count) override {
    *count = 1;
    return true;
  }
  // Only hypothesis 0 succeeds, in line with the count of 1 above. The score is written even when
  // the call fails: hypothesis 1 stores 899 and returns false.
  bool DoGetHypoScore(int hypo, int* score) override {
    *score = 900 - hypo;
    return hypo == 0;
  }
  bool DoGetHypoStr(int, char* b, int size, int* length) override {
    return OvCopyString(result.c_str(), b, size, length);
  }
  // Counts the words with the helper under test instead of returning a constant, so "one two
  // three" gives 3 and a result that is still empty gives 0.
  bool DoGetWordCount(int, int* count) override {
    return VrHelperGetWordCount(result.c_str(), " ", count);
  }
  // Word numbers start at 1, so word 1 reads kWords[0]. There is no range check here: a caller has
  // to stay within 1 to 3.
  bool DoGetWordId(int, int word, int* id) override {
    *id = kWords[word - 1].id;
    return true;
  }
  bool DoGetWordStr(int, int word, char* b, int size, int* length) override {
    return VrHelperGetWordStr(result.c_str(), " ", word, b, size, length);
  }
  bool DoGetWordScore(int, int word, int* score) override {
    *score = kWords[word - 1].score;
    return true;
  }
  bool DoIsWordScoreSupported(bool* s) override { return Yes(s, true); }
  bool DoGetFieldValue(const char* field, char* b, int size, int* length) override {
    auto it = fields.find(field);
    // An unknown field returns false before the copy is tried, leaving the buffer and length as
    // they were. For a known field the answer is that of OvCopyString.
    return it != fields.end() && OvCopyString(it->second.c_str(), b, size, length);
  }
  bool GetStreamHandleFactory(CStreamHandleFactory** out) override {
    static TStreamHandleListFactory<mediatest::FakeHandle> factory;
    *out = &factory;
    return true;
  }
  // Turns the chosen mode into the three answers. Handle sets only the first, Memory only the
  // second, Convert sets memory and convert together, and Neither leaves all three false, which
  // the base has to refuse.
  bool ChoosePlayMode(CStream*, bool* handle, bool* memory, bool* convert,
                      CDataFormat& format) override {
    *handle = mode == Mode::Handle;
    *memory = mode == Mode::Memory || mode == Mode::Convert;
    *convert = mode == Mode::Convert;
    // The format is changed only for a conversion. Group 3 fax at one bit is what makes the text
    // prompt fail with "Cannot convert format for memory play" in the test below.
    if (*convert) format.Set(CODING_Group3Fax, 8000, 1, 1);
    return true;
  }
  bool ExposeSegment(bool* expose) override { return Yes(expose, false); }
  // The prompt has played: the caller "answered".
  bool OnMediaCommandComplete(bool success) override {
    // The answer is filled in here and nowhere else, so an empty result proves that the prompt
    // never reached its normal end.
    result = "one two three";
    fields = {{"amount", "42"}, {"currency", "EUR"}};
    // Idle has to come last: WaitIdle returns on that state, and the tests read the result and
    // fields straight afterwards.
    return SetState(DEVSTATE_Idle, success, __FILE__, __LINE__);
  }

  // The order must match the words of the result string, because text comes from the string while
  // id and score come from this table, all by the same word number.
  static constexpr Word kWords[] = {{"one", 11, 700}, {"two", 12, 650}, {"three", 13, 600}};
  // ChoosePlayMode reads this while a command is being prepared, so a test must set it before
  // issuing the command.
  Mode mode = Mode::Memory;
  int resets = 0;
  std::vector<std::string> calls;
  std::string lastTerm, result;
  std::map<std::string, std::string> fields;

 private:
  static std::string Range(int lo, int hi) { return std::to_string(lo) + "-" + std::to_string(hi); }
  // For settings that start no operation: the call is noted and the state stays as it is.
  bool Did(const std::string& what) {
    calls.push_back(what);
    return true;
  }
  // For commands that are over as soon as their hook runs: notes the call and goes back to Idle
  // within the same call.
  bool Finish(const std::string& what) {
    calls.push_back(what);
    return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
  }
  // With a prompt the partner plays it first; without, nothing to wait for.
  bool Recog(const std::string& what, const char* term) {
    calls.push_back(what);
    // A null terminator list is stored as an empty string, since a std::string must not be built
    // from a null pointer.
    lastTerm = term ? term : "";
    CStream* prompt = nullptr;
    // Both conditions are needed: the device must be in memory mode and must have a prompt stream.
    // In that case the state is left alone here, and the command ends later in
    // OnMediaCommandComplete.
    if (IsMemoryMode() && GetStream(&prompt)) return MediaPlay(*prompt, term);
    // Adds a second label after the one for the command, so a run that skipped the partner is
    // visible in calls, for example "yesno" followed by "no-prompt".
    return Finish("no-prompt");
  }
};

class VrDevTest : public SpeechFixture {
 protected:
  void SetUp() override {
    SpeechFixture::SetUp();
    // The partner is opened ahead of the recogniser, so it is there when a prompt has to be
    // played.
    OpenPartner(TECHTYPE_SWVR, RESTYPE_VR);
    vr = OpenDevice<FakeVr>(0);
    ASSERT_NE(vr, nullptr);
  }

  void TearDown() override {
    // Runs even when SetUp stopped at a failed assertion, hence the null check. The wait for the
    // manager to report the device closed is skipped if the device is closed already or refuses
    // the command.
    if (vr && vr->GetState() != DEVSTATE_Closed && vr->CloseCommand())
      PumpUntil([&] { return manager.closed.size() == 1; });
    SpeechFixture::TearDown();
  }

  // Returns at once if the device is idle already, as after a command whose hook calls Finish;
  // otherwise messages are pumped until the partner's completion brings it back.
  bool WaitIdle() { return PumpUntil([&] { return vr->GetState() == DEVSTATE_Idle; }); }

  std::string WordStr(int word) {
    // Zero-filled, so a failed query yields an empty string along with the reported failure.
    char buf[32] = {};
    int length = 0;
    EXPECT_TRUE(vr->GetWordStr(0, word, buf, sizeof buf, &length));
    return buf;
  }

  FakeVr* vr = nullptr;
};

TEST_F(VrDevTest, RecognitionPlaysThePromptOnThePartnerAndReportsWordsScoresAndFields) {
  auto prompt = Text("say a number");
  ASSERT_TRUE(vr->PlayAndRecogDigits(&*prompt, 3, 8, "#"));
  // Checked before any message is pumped, while the partner is still busy with the prompt. The
  // borrowed monitor must be in place now and handed back once the device is idle.
  EXPECT_EQ(vr->GetState(), DEVSTATE_Recognizing);
  EXPECT_TRUE(vr->IsMediaSubclassed());
  EXPECT_FALSE(PartnerMonitorIsTheClients());
  ASSERT_TRUE(WaitIdle());
  // The whole list is compared, so a stray "no-prompt" entry would show that the partner had been
  // bypassed.
  EXPECT_EQ(vr->calls, std::vector<std::string>{"digits:3-8"});
  EXPECT_EQ(std::string(media->played.begin(), media->played.end()), "say a number");
  EXPECT_TRUE(PartnerMonitorIsTheClients());
  CStream* left = nullptr;
  EXPECT_FALSE(vr->GetStream(&left)) << "the prompt outlived its command";

  int hypos = 0, score = 0, words = 0;
  ASSERT_TRUE(vr->GetHypoCount(&hypos) && vr->GetHypoScore(0, &score));
  EXPECT_EQ(hypos, 1);
  EXPECT_EQ(score, 900);
  ASSERT_TRUE(vr->GetWordCount(0, &words));
  ASSERT_EQ(words, 3);
  // Word numbers run from 1 to the count while the table starts at 0, hence w - 1 in the
  // comparisons.
  for (int w = 1; w <= words; ++w) {
    int id = 0, wordScore = 0;
    ASSERT_TRUE(vr->GetWordId(0, w, &id) && vr->GetWordScore(0, w, &wordScore));
    EXPECT_EQ(WordStr(w), FakeVr::kWords[w - 1].text);
    EXPECT_EQ(id, FakeVr::kWords[w - 1].id);
    EXPECT_EQ(wordScore, FakeVr::kWords[w - 1].score);
  }
  char value[16];
  int length = 0;
  ASSERT_TRUE(vr->GetFieldValue("currency", value, sizeof value, &length));
  EXPECT_STREQ(value, "EUR");
}

TEST_F(VrDevTest, EveryCommandWithoutAPromptGoesStraightToItsHook) {
  using Cmd = std::function<bool(FakeVr&)>;
  // Each entry pairs a command with the label its hook must leave. The two limits of a ranged
  // command differ, so an exchange of minimum and maximum would be noticed.
  const std::pair<Cmd, const char*> cases[] = {
      {[](FakeVr& v) { return v.PlayAndRecogYesNo(nullptr, "1"); }, "yesno"},
      {[](FakeVr& v) { return v.PlayAndRecogDigit(nullptr, "1"); }, "digit"},
      {[](FakeVr& v) { return v.PlayAndRecogDigits(nullptr, 2, 4, "1"); }, "digits:2-4"},
      {[](FakeVr& v) { return v.PlayAndRecogInt(nullptr, "1"); }, "int"},
      {[](FakeVr& v) { return v.PlayAndRecogDate(nullptr, "1"); }, "date"},
      {[](FakeVr& v) { return v.PlayAndRecogTime(nullptr, "1"); }, "time"},
      {[](FakeVr& v) { return v.PlayAndRecogPhoneNumber(nullptr, "1"); }, "phone"},
      {[](FakeVr& v) { return v.PlayAndRecogAlpha(nullptr, 1, 5, "1"); }, "alpha:1-5"},
      {[](FakeVr& v) { return v.PlayAndRecogAlphaNum(nullptr, 0, 9, "1"); }, "alnum:0-9"},
      {[](FakeVr& v) { return v.PlayAndRecogMoney(nullptr, "1"); }, "money"},
      {[](FakeVr& v) { return v.PlayAndRecogUser(nullptr, "city", "1"); }, "user:city"},
      {[](FakeVr& v) { return v.PlayAndRecogGrammar(nullptr, "g.gram", "1"); }, "grammar:g.gram"},
      {[](FakeVr& v) { return v.RecogForm("order"); }, "form:order"},
      {[](FakeVr& v) { return v.StartSession(); }, "start"},
      {[](FakeVr& v) { return v.EndSession(); }, "end"},
  };
  for (const auto& [run, hook] : cases) {
    SCOPED_TRACE(hook);
    // All cases share one device, so labels of the previous case have to go first.
    vr->calls.clear();
    ASSERT_TRUE(run(*vr));
    ASSERT_TRUE(WaitIdle());
    ASSERT_FALSE(vr->calls.empty());
    // Only the first label is compared, because the recognition commands add "no-prompt" after it
    // while the form and session commands leave a single entry.
    EXPECT_EQ(vr->calls[0], hook);
    EXPECT_FALSE(vr->IsMediaSubclassed());
  }
  // Checked once after the loop: no case may have sent anything to the partner.
  EXPECT_TRUE(media->calls.empty());
}

TEST_F(VrDevTest, APromptThatCannotBePreparedEndsTheCommand) {
  struct Case {
    Mode mode;
    int code;
    const char* text;
  };
  // Convert asks for a conversion that cannot be done and expects code 3; Neither offers no way to
  // play at all and expects code 4.
  const Case cases[] = {{Mode::Convert, 3, "Cannot convert format for memory play"},
                        {Mode::Neither, 4, "Unsupported format for play"}};
  auto prompt = Text("hello");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    vr->mode = c.mode;
    EXPECT_FALSE(vr->PlayAndRecogYesNo(&*prompt, ""));
    ExpectError("vrdev", c.code, c.text);
    // A refused command must still bring the device back to Idle, or the next case could not
    // start.
    ASSERT_TRUE(WaitIdle());
    // No label means that the failure came before DoPlayAndRecogYesNo was reached.
    EXPECT_TRUE(vr->calls.empty());
  }
}

TEST_F(VrDevTest, AHandleModePromptIsOpenedForTheTechnology) {
  vr->mode = Mode::Handle;
  auto prompt = Text("hello");
  // In handle mode the fake does not go through MediaPlay, so Recog finishes at once; what is
  // tested is how the base treats the handle around the hook.
  ASSERT_TRUE(vr->PlayAndRecogMoney(&*prompt, "*"));
  EXPECT_TRUE(vr->IsHandleMode());
  ASSERT_TRUE(WaitIdle());
  // One open and one close by the time the device is idle: the handle lives no longer than its
  // command.
  EXPECT_EQ(mediatest::Handles().opened.size(), 1u);
  EXPECT_EQ(mediatest::Handles().closes, 1);
}

TEST_F(VrDevTest, AResetDuringThePromptWaitsForThePartner) {
  auto prompt = Text("prompt");
  ASSERT_TRUE(vr->PlayAndRecogInt(&*prompt, ""));
  bool pending = false;
  // Comes while the partner is still playing, so the partner has to be aborted before the device's
  // own reset hook can finish the job.
  ASSERT_TRUE(vr->Reset(&pending));
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(media->aborts, 1);
  EXPECT_EQ(vr->resets, 1);
  EXPECT_TRUE(vr->result.empty()) << "the interrupted prompt was taken as answered";
  EXPECT_TRUE(PartnerMonitorIsTheClients());
}

TEST(VrHelper, WordCount) {
  // Every separator character counts by itself, so non-empty text has one word more than it has
  // separators: "ab  cd" has two spaces and gives 3, the middle word being empty, and a lone space
  // gives 2. Null and empty text give 0.
  const std::tuple<const char*, const char*, int> cases[] = {
      {nullptr, " ", 0}, {"", " ", 0}, {"abc", " ", 1}, {"ab cd", " ", 2},
      {"ab  cd", " ", 3}, {"a,b;c", ",;", 3}, {" ", " ", 2}};
  for (const auto& [text, seps, expected] : cases) {
    // Starts at -1 so that an expected 0 has to be written by the helper.
    int count = -1;
    EXPECT_TRUE(VrHelperGetWordCount(text, seps, &count));
    EXPECT_EQ(count, expected) << (text ? text : "(null)");
  }
}

TEST(VrHelper, WordStr) {
  velimtest::InstallTestClient();
  // The length includes the terminating zero, so "def" gives 4. A buffer of 3 fails but still
  // reports the 4 that is needed. A word past the end fails and leaves the length at -1, while
  // word 0 or a negative one succeeds with empty text and also leaves it alone.
  struct Case {
    const char* text;
    int word, size;
    bool ok;
    const char* expected;
    int length;
  };
  const Case cases[] = {
      {"abc def ghi", 2, 4, true, "def", 4},   {"abc def ghi", 1, 8, true, "abc", 4},
      {"abc def ghi", 3, 4, true, "ghi", 4},   {"abc def ghi", 2, 3, false, "", 4},
      {"abc def ghi", 4, 8, false, "", -1},    {"ab  cd", 2, 8, true, "", 1},
      {"ab  cd", 3, 8, true, "cd", 3},         {"abc", 0, 8, true, "", -1},
      {"abc", -2, 8, true, "", -1},            {"", 1, 8, false, "", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " #" + std::to_string(c.word));
    // One byte larger than the largest size passed in the table, and zeroed, so it can be compared
    // as a string even when nothing was copied.
    char buf[9] = {};
    int length = -1;
    EXPECT_EQ(VrHelperGetWordStr(c.text, " ", c.word, buf, c.size, &length), c.ok);
    EXPECT_STREQ(buf, c.expected);
    EXPECT_EQ(length, c.length);
  }
}

}  // namespace
