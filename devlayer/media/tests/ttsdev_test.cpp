// Text-to-speech device base: speaking in handle and memory mode, borrowing
// the media partner for a memory-mode play, reset and abort that wait for the
// partner, and personality selection from the profile.
#include "speechdev_support.h"
#include "velim/profileentry.h"
#include "velim/ttsdev.h"

using namespace speechtest;
using devtest::PumpUntil;
using mediatest::Mode;

namespace {

// Posted by DoSpeakHandle and answered in OnTechMsg with Idle, so a handle-mode speak ends through
// a message instead of inside the call.
constexpr unsigned char kFinish = 1;

// Open, close, reset, abort and personality selection complete inside the call by setting the
// state. A speak ends later, through kFinish in handle mode or through the partner's completion in
// memory mode. The counters and vectors record what the base class asked for.
class FakeTts : public CTTSDev {
 public:
  TECHTYPE GetTechType() override { return TECHTYPE_SapiTTS; }
  bool DoOpen() override { return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__); }
  bool DoClose() override { return SetState(DEVSTATE_Closed, true, __FILE__, __LINE__); }
  bool DoReset() override {
    ++resets;
    return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
  }
  bool DoAbort() override {
    ++aborts;
    return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
  }
  bool DoEventNotify(const CEvent&) override { return true; }
  bool GetRouterInfoFactory(CRouterInfoFactory** factory) override {
    // Static because the caller receives its address and uses it after this function has returned.
    static TRouterInfoFactory<CRouterInfo> f;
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
  bool DoSpeakHandle(const char* term) override {
    calls.push_back(std::string("handle:") + term);
    return PostTechMsg(kFinish, 0, 0);
  }
  // The fake's "audio" is the text itself, played by the partner.
  bool DoSpeakMemory(const char* term) override {
    calls.push_back(std::string("memory:") + term);
    CStream* s = nullptr;
    // The stream is dereferenced only when GetStream succeeded. The termination string travels on
    // to the partner, where a test reads it back as lastTerm.
    return GetStream(&s) && MediaPlay(*s, term);
  }
  bool DoGetSpeakElapsedChars(long* chars) override {
    *chars = 17;
    return true;
  }
  bool DoGetSpeed(int* v) override {
    *v = speed;
    return true;
  }
  bool DoSetSpeed(int v) override {
    speed = v;
    return true;
  }
  bool DoGetVolume(int* v) override {
    *v = volume;
    return true;
  }
  bool DoSetVolume(int v) override {
    volume = v;
    return true;
  }
  bool DoSetPersonality(int index) override {
    selected.push_back(index);
    return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
  }
  bool GetStreamHandleFactory(CStreamHandleFactory** out) override {
    static TStreamHandleListFactory<mediatest::FakeHandle> factory;
    *out = &factory;
    return true;
  }
  // Mode::Neither leaves all three flags false yet still returns true, so the refusal has to come
  // from the base class and not from this choice.
  bool ChooseSpeakMode(CStream*, bool* handle, bool* memory, bool* convert,
                       CDataFormat&) override {
    *handle = mode == Mode::Handle;
    *memory = mode == Mode::Memory;
    *convert = false;
    return true;
  }
  bool ExposeSegment(bool* expose) override { return Yes(expose, true); }
  // Normally records the result and goes Idle with it. With baseMediaComplete set, the call goes
  // to the base class instead, so nothing is recorded and this override sets no Idle.
  bool OnMediaCommandComplete(bool success) override {
    if (baseMediaComplete) return CTTSDev::OnMediaCommandComplete(success);
    mediaCompletions.push_back(success);
    return SetState(DEVSTATE_Idle, success, __FILE__, __LINE__);
  }
  bool OnTechMsg(int n, WPARAM, LPARAM) override {
    // Other messages short-circuit to true and leave the state alone; only kFinish changes it.
    return n != kFinish || SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
  }

  Mode mode = Mode::Memory;
  bool baseMediaComplete = false;
  int resets = 0, aborts = 0, speed = 50, volume = 80;
  std::vector<std::string> calls;
  std::vector<int> selected;
  std::vector<bool> mediaCompletions;
};

// A partner whose play and abort end only when the test says so.
class HeldMedia : public FakeMedia {
 public:
  // Reports a successful start but no end, so the partner stays in Playing until the test calls
  // Finish.
  bool DoPlayMemory(const char*) override {
    calls.emplace_back("held-play");
    return true;
  }
  // Counts the request without completing it, which keeps open the gap between asking for an abort
  // and the partner being idle.
  bool DoAbort() override {
    ++aborts;
    return true;
  }
};

class TtsDevTest : public SpeechFixture {
 protected:
  void SetUp() override {
    SpeechFixture::SetUp();
    OpenPartner(TECHTYPE_SapiTTS, RESTYPE_TTS);
    tts = OpenDevice<FakeTts>(0);
    ASSERT_NE(tts, nullptr);
  }

  void TearDown() override {
    // tts is null when the open in SetUp failed, and a device that is already closed must not be
    // closed again. The wait lets the close finish before the base fixture tears down.
    if (tts && tts->GetState() != DEVSTATE_Closed && tts->CloseCommand())
      PumpUntil([&] { return manager.closed.size() == 1; });
    SpeechFixture::TearDown();
  }

  // Replaces the partner by one that holds its play until told.
  void HoldPartner() {
    // The entry goes before the object is deleted, so the manager holds no entry for a dead
    // partner. Call this only while tts is not borrowing the partner.
    manager.open.erase({RESTYPE_Media, 0});
    delete media;
    held = OpenDevice<HeldMedia>(0, &mediaClient);
    media = held;
  }

  // Speaking and settings need a personality first; the empty name selects index 0 without any
  // profile entries. A failed ASSERT here leaves only this helper, and the calling test runs on.
  void Select(const char* name) {
    ASSERT_TRUE(tts->SetPersonality(name));
    PumpUntil([&] { return tts->GetState() == DEVSTATE_Idle; });
  }

  void DefinePersonalities() {
    struct Row {
      const char* name;
      TECHTYPE tech;
      int index;
    };
    // The device under test is TECHTYPE_SapiTTS. Looking up "ANNA" must therefore skip the first
    // row despite its matching name and yield 5, while "Bert" exists only for the other technology
    // and is not found.
    const Row rows[] = {{"Anna", TECHTYPE_Sapi5TTS, 2},
                        {"anna", TECHTYPE_SapiTTS, 5},
                        {"Bert", TECHTYPE_Sapi5TTS, 3},
                        {"Carl", TECHTYPE_SapiTTS, 7}};
    CProfile p;
    ASSERT_TRUE(p.SetInt(REGID_TtsPersonalityCount, static_cast<int>(std::size(rows))));
    for (size_t i = 0; i < std::size(rows); ++i) {
      // Going back to the root each time keeps the path of one row from being resolved below the
      // key of the row before.
      ASSERT_TRUE(p.CdRoot() && p.Cd(REGID_TtsPersonalities, ProfileNumber(static_cast<int>(i))));
      ASSERT_TRUE(p.SetStr(REGID_PersonalityName, rows[i].name));
      ASSERT_TRUE(p.SetInt(REGID_PersonalityTechType, rows[i].tech));
      ASSERT_TRUE(p.SetInt(REGID_PersonalityTechIndex, rows[i].index));
    }
  }

  FakeTts* tts = nullptr;
  // Null until HoldPartner runs; after that it points to the same object as media.
  HeldMedia* held = nullptr;
};

TEST_F(TtsDevTest, SpeakingInMemoryModeBorrowsThePartnerAndGivesItBack) {
  Select("");
  auto text = Text("hello world");
  // Taken before the speak, so that only changes caused by the borrowed play would raise the
  // count.
  size_t partnerSeen = mediaClient.changes.size();
  ASSERT_TRUE(tts->Speak(*text, "#"));
  EXPECT_EQ(tts->GetState(), DEVSTATE_Speaking);
  EXPECT_TRUE(tts->IsMediaSubclassed());
  EXPECT_FALSE(PartnerMonitorIsTheClients());
  EXPECT_EQ(media->calls, std::vector<std::string>{"play-memory"});

  ASSERT_TRUE(PumpUntil([&] { return tts->GetState() == DEVSTATE_Idle; }));
  EXPECT_EQ(std::string(media->played.begin(), media->played.end()), "hello world");
  EXPECT_EQ(media->lastTerm, "#");
  EXPECT_EQ(tts->mediaCompletions, std::vector<bool>{true});
  EXPECT_FALSE(tts->IsMediaSubclassed());
  EXPECT_TRUE(PartnerMonitorIsTheClients());
  EXPECT_EQ(mediaClient.changes.size(), partnerSeen) << "the borrowed play reached the client";
  CStream* left = nullptr;
  // The stream is released with the end of the speak, so asking for it now fails.
  EXPECT_FALSE(tts->GetStream(&left));

  // The partner serves its own client again afterwards.
  ASSERT_TRUE(media->Play(*text, ""));
  ASSERT_TRUE(PumpUntil([&] { return media->GetState() == DEVSTATE_Idle; }));
  EXPECT_GT(mediaClient.changes.size(), partnerSeen);
}

TEST_F(TtsDevTest, SpeakingInHandleModeUsesTheTechnologyHandle) {
  Select("");
  tts->mode = Mode::Handle;
  auto text = Text("abc");
  ASSERT_TRUE(tts->Speak(*text, "*"));
  CStreamHandle* handle = nullptr;
  EXPECT_TRUE(tts->GetStreamHandle(&handle));
  EXPECT_TRUE(tts->IsHandleMode());
  ASSERT_TRUE(PumpUntil([&] { return tts->GetState() == DEVSTATE_Idle; }));
  EXPECT_EQ(tts->calls, std::vector<std::string>{"handle:*"});
  EXPECT_EQ(mediatest::Handles().opened.size(), 1u);
  // One handle opened and one close: the speak gave back what it took.
  EXPECT_EQ(mediatest::Handles().closes, 1);
  EXPECT_FALSE(tts->IsMediaSubclassed());
  EXPECT_TRUE(media->calls.empty());
}

TEST_F(TtsDevTest, SpeakingAnUnsupportedFormatFails) {
  Select("");
  tts->mode = Mode::Neither;
  auto text = Text("abc");
  EXPECT_FALSE(tts->Speak(*text, ""));
  ExpectError("ttsdev", 4, "Cannot play unsupported format");
  // A refused speak must still bring the device back to Idle, ready for another command.
  ASSERT_TRUE(PumpUntil([&] { return tts->GetState() == DEVSTATE_Idle; }));
  EXPECT_TRUE(tts->calls.empty());
}

TEST_F(TtsDevTest, ResetOrAbortDuringPlayWaitsForThePartnerToGoIdle) {
  for (bool reset : {true, false}) {
    SCOPED_TRACE(reset ? "reset" : "abort");
    HoldPartner();
    Select("");
    // The partner is new in each round but tts lives through both, so its counters must be cleared
    // or the second round would see the first one's reset.
    tts->resets = tts->aborts = 0;
    auto text = Text("long text");
    ASSERT_TRUE(tts->Speak(*text, ""));
    ASSERT_EQ(media->GetState(), DEVSTATE_Playing);
    if (reset) {
      bool pending = false;
      ASSERT_TRUE(tts->Reset(&pending));
    } else {
      ASSERT_TRUE(tts->Abort());
    }
    // Gives a premature completion time to show itself before the counters are checked.
    devtest::PumpFor(50);
    EXPECT_EQ(held->aborts, 1);
    EXPECT_EQ(tts->resets + tts->aborts, 0) << "finished before the partner was idle";
    EXPECT_TRUE(tts->IsMediaSubclassed());

    // The partner's Idle is what lets the waiting command go on to DoReset or DoAbort.
    ASSERT_TRUE(held->Finish());
    ASSERT_TRUE(PumpUntil([&] { return tts->GetState() == DEVSTATE_Idle; }));
    EXPECT_EQ(tts->resets, reset ? 1 : 0);
    EXPECT_EQ(tts->aborts, reset ? 0 : 1);
    // A play cut short by reset or abort is not reported as a completion. The vector is not
    // cleared between rounds, so this covers both.
    EXPECT_TRUE(tts->mediaCompletions.empty());
    EXPECT_FALSE(tts->IsMediaSubclassed());
    EXPECT_TRUE(PartnerMonitorIsTheClients());
  }
}

TEST_F(TtsDevTest, ResetWithAnIdlePartnerGivesItBackAtOnce) {
  HoldPartner();
  Select("");
  auto text = Text("x");
  ASSERT_TRUE(tts->Speak(*text, ""));
  ASSERT_TRUE(held->Finish(false));
  // The partner's Idle ends the borrowed play with its failure.
  ASSERT_TRUE(PumpUntil([&] { return tts->GetState() == DEVSTATE_Idle; }));
  EXPECT_EQ(tts->mediaCompletions, std::vector<bool>{false});
  bool pending = false;
  ASSERT_TRUE(tts->Reset(&pending));
  ASSERT_TRUE(PumpUntil([&] { return tts->GetState() == DEVSTATE_Idle; }));
  EXPECT_EQ(tts->resets, 1);
  // The partner was already idle and given back, so the reset had nothing to abort there.
  EXPECT_EQ(held->aborts, 0);
}

TEST_F(TtsDevTest, OnlyARemoteDisconnectOfTheBorrowedPartnerReachesItsClient) {
  HoldPartner();
  Select("");
  auto text = Text("x");
  ASSERT_TRUE(tts->Speak(*text, ""));
  // The tone goes first: were it passed on, the client would hold two notifications with the tone
  // at index 0.
  ASSERT_TRUE(held->Notify(NOTIFYTYPE_Tone));
  ASSERT_TRUE(held->Notify(NOTIFYTYPE_RemoteDisconnect));
  devtest::PumpFor(30);
  ASSERT_EQ(mediaClient.notifies.size(), 1u);
  EXPECT_EQ(mediaClient.notifies[0].first, NOTIFYTYPE_RemoteDisconnect);
  ASSERT_TRUE(held->Finish());
  ASSERT_TRUE(PumpUntil([&] { return tts->GetState() == DEVSTATE_Idle; }));
}

TEST_F(TtsDevTest, TheBaseRefusesTheEndOfABorrowedPlay) {
  Select("");
  tts->baseMediaComplete = true;
  auto text = Text("x");
  ASSERT_TRUE(tts->Speak(*text, ""));
  // Waits for the partner's return and not for Idle, because the override that would set Idle is
  // bypassed here.
  ASSERT_TRUE(PumpUntil([&] { return !tts->IsMediaSubclassed(); }));
  ExpectError("ttsdev", 9, "Resource level OnMediaCommandComplete called");
}

TEST_F(TtsDevTest, APartnerThatIsBusyCannotBeBorrowed) {
  Select("");
  auto text = Text("x");
  ASSERT_TRUE(media->Play(*text, ""));
  EXPECT_FALSE(tts->Speak(*text, ""));
  ExpectError("ttsdev", 7, "Dependent Server Media in invalid state");
  EXPECT_FALSE(tts->IsMediaSubclassed());
  EXPECT_TRUE(PartnerMonitorIsTheClients());
  // Lets the client's own play end before the fixture is torn down.
  ASSERT_TRUE(PumpUntil([&] { return media->GetState() == DEVSTATE_Idle; }));
}

TEST_F(TtsDevTest, PersonalitiesAreFoundByNameForThisTechnology) {
  DefinePersonalities();
  struct Case {
    const char* name;
    bool found;
    int index;
  };
  // The cases share one device and depend on their order: the failed "Bert" keeps index 7 from
  // "carl", and the empty name then goes to 0.
  const Case cases[] = {{"ANNA", true, 5}, {"carl", true, 7}, {"Bert", false, 7}, {"", true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool ok = tts->SetPersonality(c.name);
    PumpUntil([&] { return tts->GetState() == DEVSTATE_Idle; });
    EXPECT_EQ(ok, c.found);
    if (!c.found) ExpectError("ttsdev", 11, "No personality 'Bert' found for this technology");
    EXPECT_EQ(tts->GetPersonalityIndex(), c.index);
  }
  // No entry for "Bert", since the lookup failed before DoSetPersonality was reached.
  EXPECT_EQ(tts->selected, (std::vector<int>{5, 7, 0}));
  // The one already selected completes without the technology.
  ASSERT_TRUE(tts->SetPersonality(""));
  ASSERT_TRUE(PumpUntil([&] { return tts->GetState() == DEVSTATE_Idle; }));
  EXPECT_EQ(tts->selected.size(), 3u);
}

TEST_F(TtsDevTest, ANamedPersonalityNeedsPersonalitiesInTheProfile) {
  EXPECT_FALSE(tts->SetPersonality("Anna"));
  ExpectError("ttsdev", 10, "No TTS Personalities defined in the Velim Profile");
  ASSERT_TRUE(PumpUntil([&] { return tts->GetState() == DEVSTATE_Idle; }));
  EXPECT_FALSE(tts->IsPersonalitySet());
}

TEST_F(TtsDevTest, SettingsBeforeAPersonalityGoOnOnlyWhenTheClientSaysSo) {
  // The refusal must come first: it expects the initial speed of 50, which the accepted round
  // overwrites with 120.
  for (bool answer : {false, true}) {
    SCOPED_TRACE(answer);
    probe->errResult = answer;
    EXPECT_EQ(tts->SetSpeed(120), answer);
    // The error is reported in both rounds; the client's answer decides only whether the call goes
    // on.
    ExpectError("ttsdev", 12, "The TTS Personality must be set before performing any other TTS action.");
    EXPECT_EQ(tts->speed, answer ? 120 : 50);
  }
  // With the client refusing errors again, the calls below can succeed only because a personality
  // is now set.
  probe->errResult = false;
  Select("");
  int volume = 0;
  long chars = 0;
  EXPECT_TRUE(tts->SetVolume(33) && tts->GetVolume(&volume) && tts->GetSpeakElapsedChars(&chars));
  EXPECT_EQ(volume, 33);
  EXPECT_EQ(chars, 17);
}

}  // namespace
