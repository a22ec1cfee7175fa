// Trunk device base: call state sequences, the media-need accounting that
// freezes the listened media device behind the trunk's media monitor, the
// trunk's own operations on that media device, and the capability queries.
#include "mediadev_support.h"
#include "velim/enum_names.h"
#include "velim/trunkdev.h"
#include "velim/trunkdevmonitor.h"

using namespace mediatest;
using devtest::PumpUntil;
using devtest::RecordingMonitor;

namespace {

// Trunk whose line is played by the test. The command hooks mostly note their name in calls and
// leave the state alone, so the base class sets the transitional state (Calling, Accepting) and
// the test reports the outcome through Event. Flags choose which operations claim to need a media
// device.
class FakeTrunk : public CTrunkDev {
 public:
  TECHTYPE GetTechType() override { return TECHTYPE_SimTrunk; }
  bool DoOpen() override { return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__); }
  bool DoClose() override { return SetState(DEVSTATE_Closed, true, __FILE__, __LINE__); }
  bool DoReset() override {
    // Counted so that a test can tell whether the base has already passed a reset on to the
    // technology or is still waiting for the media device.
    ++resets;
    return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
  }
  bool DoAbort() override {
    ++aborts;
    return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
  }
  bool DoEventNotify(const CEvent&) override { return true; }
  bool GetRouterInfoFactory(CRouterInfoFactory** factory) override {
    // Static, so the pointer handed out stays valid after the call.
    static TRouterInfoFactory<CRouterInfo> f;
    *factory = &f;
    return true;
  }
  // Completes the listen inside the call, so tests can go on without pumping events.
  bool DoListen(TECHTYPE, int) override { return OperationCompleteListen(true); }
  bool DoUnlisten() override { return OperationCompleteUnlisten(true); }

  bool NeedMediaForDial(bool* n) override { return Answer(n, needDial); }
  bool NeedMediaForCPA(bool* n) override { return Answer(n, needCPA); }
  bool NeedMediaForIncomingCall(bool* n) override { return Answer(n, needIncoming); }
  bool NeedMediaForRemoteDisconnect(bool* n) override { return Answer(n, needRemote); }
  bool DoCall() override {
    // Start values opposite to the expected result, so that PlacesACallAndHangsUp notices if
    // GetCPAResult writes nothing.
    bool first = false, second = true;
    GetCPAResult(&first, &second);
    cpaAtCall = {first, second};
    calls.push_back(std::string("call:") + GetDialNumber());
    // Without dialThroughMedia the call counts as started and waits for Event. With it, the base
    // dials on the listened media device, and the result arrives in OnMediaCommandComplete.
    return !dialThroughMedia || MediaDial(GetDialNumber(), IsCPARequested());
  }
  bool DoTransfer(long consultation) override {
    calls.push_back("transfer:" + std::string(GetDialNumber()) + ":" +
                    std::to_string(consultation));
    return true;
  }
  bool DoHold() override { return Did("hold"); }
  bool DoRetrieve() override { return Did("retrieve"); }
  bool DoAccept() override { return Did("accept"); }
  bool DoReject() override { return Did("reject"); }
  bool DoDisconnect() override { return Did("disconnect"); }
  bool DoBlock() override { return Did("block"); }
  bool DoUnBlock() override { return Did("unblock"); }
  // Did runs first, so a failing enable is still recorded as attempted.
  bool DoEnableIncomingCalls() override { return Did("enable") && !failEnable; }
  bool DoDisableIncomingCalls() override { return Did("disable"); }
  bool DoIsANISupported(bool* s) override { return Answer(s, techANI); }
  bool DoIsANIAvailable(bool* ani, bool* name) override {
    *ani = true;
    *name = false;
    return true;
  }
  bool DoGetANI(char* b, int size, int* length) override { return OvCopyString("5551000", b, size, length); }
  bool DoIsDNISSupported(bool* s) override { return Answer(s, techDNIS); }
  bool DoIsDNISAvailable(bool* a) override { return Answer(a, true); }
  bool DoGetDNIS(char* b, int size, int* length) override { return OvCopyString("800", b, size, length); }
  bool DoGetCallerName(char* b, int size, int* length) override {
    return OvCopyString("Caller", b, size, length);
  }
  // Outcome of a dial done through the media device: success becomes Connected, failure NoConnect.
  // With baseMediaComplete set the call goes to the base instead, which treats it as an internal
  // error.
  bool OnMediaCommandComplete(bool result) override {
    if (baseMediaComplete) return CTrunkDev::OnMediaCommandComplete(result);
    mediaCompletions.push_back(result);
    return SetState(result ? DEVSTATE_Connected : DEVSTATE_NoConnect, true, __FILE__, __LINE__);
  }
  // Counts and returns true in one expression. The base is expected to call this once for the
  // first freeze and not for nested ones.
  bool DoAttachMedia(CMediaDev*) override { return ++attaches > 0; }
  bool DoDetachMedia(CMediaDev*) override { return ++detaches > 0; }

  // The line reports a new state.
  bool Event(DEVSTATE state) { return SetState(state, true, __FILE__, __LINE__); }
  using CTrunkDev::FreezeMedia;
  using CTrunkDev::UnfreezeMedia;

  // Answers given to the base when it asks whether an operation needs media. All start as false,
  // so a test names just the need it is about.
  bool needDial = false, needCPA = false, needIncoming = false, needRemote = false;
  bool dialThroughMedia = false, failEnable = false, techANI = true, techDNIS = true;
  bool baseMediaComplete = false;
  int resets = 0, aborts = 0, attaches = 0, detaches = 0;
  std::vector<std::string> calls;
  std::vector<bool> mediaCompletions;
  // The call result as the base reports it at the moment of dialling.
  std::pair<bool, bool> cpaAtCall{false, false};

 private:
  static bool Answer(bool* out, bool value) {
    *out = value;
    return true;
  }
  // Notes the hook's name and reports success; the order of the entries is what the tests compare.
  bool Did(const char* what) {
    calls.emplace_back(what);
    return true;
  }
};

// A trunk and a media device with separate clients. Many checks ask who stands in front of the
// media device: its own client or the trunk.
class TrunkDevTest : public MediaFixture {
 protected:
  void SetUp() override {
    MediaFixture::SetUp();
    for (TECHTYPE tech : {TECHTYPE_SimMedia, TECHTYPE_SimTrunk})
      for (int i = 0; i < 2; ++i) {
        // Both indexes of both technologies may be connected freely over the same bus. Index 1 is
        // needed by the test that destroys one trunk and opens another.
        ASSERT_TRUE(profile.SetDevInt(tech, i, REGID_ListenType, LISTENTYPE_Free));
        ASSERT_TRUE(profile.SetDevInt(tech, i, REGID_ListenBusType, LISTENBUSTYPE_SC));
      }
    // With its own client, the media device shows whether the trunk's use of it leaks through.
    media = OpenDevice<FakeMedia>(0, &mediaClient);
    trunk = OpenDevice<FakeTrunk>(0);
    ASSERT_TRUE(media && trunk);
  }

  void TearDown() override {
    // Closed the way the client closes them, so every borrowed monitor is back.
    if (trunk && trunk->GetState() != DEVSTATE_Closed && trunk->CloseCommand())
      PumpUntil([&] { return manager.closed.size() == 1; });
    MediaFixture::TearDown();
  }

  void Listen() {
    bool pending = false;
    ASSERT_TRUE(trunk->ListenTo(TECHTYPE_SimMedia, 0, &pending));
  }

  // While the trunk has the media device frozen, its own monitor stands in place of the client's,
  // so comparing the pointers tells whether the device is borrowed.
  bool MediaMonitorIsTheClients() {
    CDevMonitor* current = nullptr;
    media->GetMonitor(&current);
    return current == &mediaClient;
  }

  // Lists the holders with their counts, such as " SimTrunk0(cnt=2)", and is empty when nobody
  // holds the device.
  std::string MediaFreezes() {
    char text[256];
    media->DescribeFreezeList(text, sizeof text);
    return text;
  }

  // From Idle or Connected to the other one, along the table.
  void GoTo(DEVSTATE target) {
    // Already there: no command is given, as it would not fit the state.
    if (trunk->GetState() == target) return;
    if (target == DEVSTATE_Connected) {
      ASSERT_TRUE(trunk->Call("1", false));
    } else {
      ASSERT_TRUE(trunk->Disconnect());
    }
    // Confirms the transitional state that the command left behind: Calling becomes Connected,
    // Disconnecting becomes Idle.
    ASSERT_TRUE(trunk->Event(target));
  }

  bool WaitTrunk(DEVSTATE s) { return PumpUntil([&] { return trunk->GetState() == s; }); }

  RecordingMonitor mediaClient;
  FakeMedia* media = nullptr;
  FakeTrunk* trunk = nullptr;
};

TEST_F(TrunkDevTest, PlacesACallAndHangsUp) {
  // Position before the call, so that the changes made by opening are left out of the comparison.
  const size_t before = monitor.changes.size();
  ASSERT_TRUE(trunk->Call("5551234", false));
  EXPECT_EQ(trunk->GetState(), DEVSTATE_Calling);
  EXPECT_EQ(trunk->calls.back(), "call:5551234");
  // The result starts out as connected and not ringing, the outcome assumed when nothing
  // contradicts it.
  EXPECT_EQ(trunk->cpaAtCall, (std::pair<bool, bool>{true, false}));
  EXPECT_FALSE(trunk->IsCPARequested());
  DEVSTATE s = DEVSTATE_Undefined;
  // A technology would turn its call result into a state this way; connected without ringing gives
  // Connected.
  ASSERT_TRUE(CTrunkDev::CallResultToState(true, false, &s));
  ASSERT_TRUE(trunk->Event(s));
  ASSERT_TRUE(trunk->Disconnect());
  EXPECT_EQ(trunk->GetState(), DEVSTATE_Disconnecting);
  ASSERT_TRUE(trunk->Event(DEVSTATE_Idle));
  // The client learns the line's changes through the trunk monitor, on this thread.
  EXPECT_EQ(SeenStates(before), (std::vector<DEVSTATE>{DEVSTATE_Connected, DEVSTATE_Idle}));
  CDevMonitor* current = nullptr;
  trunk->GetMonitor(&current);
  EXPECT_NE(current, &monitor);
  // No media was needed, none was touched.
  EXPECT_TRUE(MediaMonitorIsTheClients());
  EXPECT_EQ(trunk->attaches, 0);
}

TEST_F(TrunkDevTest, WaitsForACallAnswersAndHangsUp) {
  // Claims that waiting for calls needs media. Nothing is listened to yet, so the first enable
  // must be refused before it reaches the hook.
  trunk->needIncoming = true;
  EXPECT_FALSE(trunk->EnableIncomingCalls());
  ExpectError("trunkdev", 11, "Need to be listened to a media to enable incoming calls");
  Listen();
  ASSERT_TRUE(trunk->EnableIncomingCalls());
  ASSERT_TRUE(trunk->EnableIncomingCalls());  // once is enough
  // The second enable must not freeze again, or one disable would leave the device borrowed.
  EXPECT_EQ(MediaFreezes(), " SimTrunk0(cnt=1)");
  EXPECT_FALSE(MediaMonitorIsTheClients());
  EXPECT_EQ(trunk->attaches, 1);

  const size_t before = monitor.changes.size();
  // The freeze for incoming calls covers the waiting and ringing time. It is released on Connected
  // and taken again when the trunk returns to Idle.
  ASSERT_TRUE(trunk->Event(DEVSTATE_InboundRinging));
  ASSERT_TRUE(trunk->Accept());
  EXPECT_EQ(trunk->GetState(), DEVSTATE_Accepting);
  ASSERT_TRUE(trunk->Event(DEVSTATE_Connected));
  // In the call the media device is the client's again.
  EXPECT_TRUE(MediaMonitorIsTheClients());
  EXPECT_EQ(MediaFreezes(), "");
  EXPECT_EQ(trunk->detaches, 1);
  ASSERT_TRUE(trunk->Disconnect());
  ASSERT_TRUE(trunk->Event(DEVSTATE_Idle));
  EXPECT_FALSE(MediaMonitorIsTheClients());  // waiting for the next call
  EXPECT_EQ(SeenStates(before), (std::vector<DEVSTATE>{DEVSTATE_InboundRinging,
                                                       DEVSTATE_Connected, DEVSTATE_Idle}));
  // Drops the freeze that was taken again after the hang-up.
  ASSERT_TRUE(trunk->DisableIncomingCalls());
  EXPECT_TRUE(MediaMonitorIsTheClients());
  EXPECT_FALSE(trunk->IsIncomingCallEnabled());
  ASSERT_TRUE(trunk->DisableIncomingCalls());  // nothing to do
  // Each enable and disable that had nothing to do is absent from the list.
  EXPECT_EQ(trunk->calls, (std::vector<std::string>{"enable", "accept", "disconnect", "disable"}));
}

// The media device is frozen before the technology is asked to enable calls, so a refusal has to
// undo that freeze.
TEST_F(TrunkDevTest, FailedEnableGivesTheMediaBack) {
  trunk->needIncoming = true;
  trunk->failEnable = true;
  Listen();
  EXPECT_FALSE(trunk->EnableIncomingCalls());
  EXPECT_TRUE(MediaMonitorIsTheClients());
  EXPECT_EQ(MediaFreezes(), "");
  EXPECT_FALSE(trunk->IsIncomingCallEnabled());
}

TEST_F(TrunkDevTest, DialStringsHoldAtMost64Characters) {
  // One string at the limit and one just beyond it, for both commands that take a number.
  const std::string n64(64, '7'), n65(65, '7');
  struct Case {
    bool transfer;
    // Refers to n64 or n65 above, which outlive the table.
    const std::string& number;
    bool ok;
    int code;
  } cases[] = {{false, n64, true, 0}, {false, n65, false, 3}, {true, n64, true, 0},
               {true, n65, false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.number.size()) + (c.transfer ? " transfer" : " call"));
    // A call starts from Idle, a transfer from a connected call.
    const DEVSTATE start = c.transfer ? DEVSTATE_Connected : DEVSTATE_Idle;
    GoTo(start);
    bool ok = c.transfer ? trunk->Transfer(c.number.c_str(), false, 0)
                         : trunk->Call(c.number.c_str(), false);
    EXPECT_EQ(ok, c.ok);
    if (!ok) {
      ExpectError("trunkdev", c.code, "is too long. Max=64");
      // A number that is too long is refused before the state changes, so the trunk can be used at
      // once.
      EXPECT_EQ(trunk->GetState(), start);
      continue;
    }
    EXPECT_EQ(std::string(trunk->GetDialNumber()), c.number);
    // Ends an accepted call or transfer in Connected, a state from which GoTo can reach the start
    // of the next case.
    ASSERT_TRUE(trunk->Event(DEVSTATE_Connected));
  }
}

TEST_F(TrunkDevTest, CallNeedsAListenedMediaOnlyWhenTheTechnologyDoes) {
  struct Case {
    bool needDial, needCPA, cpa, ok;
  } cases[] = {
      {false, false, true, true},
      {false, true, false, true},
      {false, true, true, false},
      {true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.needDial) + std::to_string(c.needCPA) + std::to_string(c.cpa));
    trunk->needDial = c.needDial;
    trunk->needCPA = c.needCPA;
    EXPECT_EQ(trunk->Call("1", c.cpa), c.ok);
    if (c.ok) {
      // A failed call also has to be disconnected before the trunk is idle again for the next
      // case.
      ASSERT_TRUE(trunk->Event(DEVSTATE_NoConnect));
      ASSERT_TRUE(trunk->Disconnect());
      ASSERT_TRUE(trunk->Event(DEVSTATE_Idle));
    } else {
      ExpectError("trunkdev", 4, "Need to be listening to a media for Call command");
      EXPECT_EQ(trunk->GetState(), DEVSTATE_Idle);
    }
  }
  EXPECT_TRUE(MediaMonitorIsTheClients());
  // The need is switched off to reach a connected call without media and then on again, so that
  // the transfer meets it.
  trunk->needDial = false;
  GoTo(DEVSTATE_Connected);
  trunk->needDial = true;
  EXPECT_FALSE(trunk->Transfer("22", false, 0));
  ExpectError("trunkdev", 2, "Need to be listening to a media for Transfer command");
  // A consultative transfer dials nothing.
  ASSERT_TRUE(trunk->Transfer("", false, 9));
  EXPECT_EQ(trunk->calls.back(), "transfer::9");
}

// Nested freezes are counted per holder: after two freezes the first unfreeze leaves the trunk in
// front, and the second gives the monitor back. Attach and detach happen once, at the outer ends.
TEST_F(TrunkDevTest, FreezesAreCountedAndTheLastOneRestoresTheMonitor) {
  Listen();
  ASSERT_TRUE(trunk->FreezeMedia());
  ASSERT_TRUE(trunk->FreezeMedia());
  EXPECT_EQ(MediaFreezes(), " SimTrunk0(cnt=2)");
  EXPECT_EQ(trunk->attaches, 1);
  ASSERT_TRUE(trunk->UnfreezeMedia());
  EXPECT_FALSE(MediaMonitorIsTheClients());
  EXPECT_EQ(trunk->GetFrozenMediaDev(), media);
  ASSERT_TRUE(trunk->UnfreezeMedia());
  EXPECT_TRUE(MediaMonitorIsTheClients());
  EXPECT_EQ(trunk->detaches, 1);
  EXPECT_EQ(trunk->GetFrozenMediaDev(), nullptr);
  // One unfreeze too many is reported as an error and does not make the count negative.
  EXPECT_FALSE(trunk->UnfreezeMedia());
  ExpectError("trunkdev", 13, "No m_pFrozenMediaDev found.");
  // While frozen, the media device's own client keeps its callbacks.
  ASSERT_TRUE(trunk->FreezeMedia());
  // Freezing alone does not hide the device from its client: an operation that the client starts
  // is still reported to it.
  ASSERT_TRUE(media->PlayDigits("1"));
  ASSERT_TRUE(PumpUntil([&] { return media->GetState() == DEVSTATE_Idle; }));
  ASSERT_FALSE(mediaClient.changes.empty());
  EXPECT_EQ(mediaClient.changes.back().to, DEVSTATE_Idle);
  EXPECT_TRUE(trunk->UnfreezeMedia());
}

TEST_F(TrunkDevTest, NetworkDownDropsIncomingCallsAndEveryFreeze) {
  trunk->needIncoming = true;
  Listen();
  ASSERT_TRUE(trunk->EnableIncomingCalls());
  // A second freeze on top of the one for incoming calls, so that the network failure has more
  // than one count to clear.
  ASSERT_TRUE(trunk->FreezeMedia());
  EXPECT_EQ(MediaFreezes(), " SimTrunk0(cnt=2)");
  // A lost line ends every use of the media device at once, whatever the count, because the
  // matching unfreeze calls may not come any more.
  ASSERT_TRUE(trunk->Event(DEVSTATE_NetworkDown));
  EXPECT_FALSE(trunk->IsIncomingCallEnabled());
  EXPECT_EQ(MediaFreezes(), "");
  EXPECT_TRUE(MediaMonitorIsTheClients());
  ASSERT_TRUE(trunk->Event(DEVSTATE_Idle));
  EXPECT_TRUE(MediaMonitorIsTheClients());  // incoming calls stay off
}

// For its own dialling the trunk subclasses the media device: state changes go to the trunk
// instead of the client. The completed dial reaches OnMediaCommandComplete, which sets Connected
// and thereby ends the freezes.
TEST_F(TrunkDevTest, DialsThroughItsMediaWithoutTheMediaClientNoticing) {
  trunk->needDial = trunk->needCPA = true;
  trunk->dialThroughMedia = true;
  Listen();
  // The number of changes must be the same after the call; otherwise the client would have seen a
  // dial that it did not start.
  const size_t mediaBefore = mediaClient.changes.size();
  ASSERT_TRUE(trunk->Call("5550000", true));
  EXPECT_TRUE(trunk->IsMediaSubclassed());
  EXPECT_EQ(media->GetState(), DEVSTATE_Dialing);
  EXPECT_EQ(MediaFreezes(), " SimTrunk0(cnt=2)");  // dialling and call progress
  ASSERT_TRUE(WaitTrunk(DEVSTATE_Connected));
  EXPECT_EQ(trunk->mediaCompletions, (std::vector<bool>{true}));
  EXPECT_FALSE(trunk->IsMediaSubclassed());
  EXPECT_EQ(media->calls.back(), "dial");
  EXPECT_TRUE(media->dialCpa);
  EXPECT_EQ(mediaClient.changes.size(), mediaBefore);
  EXPECT_TRUE(MediaMonitorIsTheClients());
  EXPECT_EQ(MediaFreezes(), "");
}

// A trunk that is dialling through its media device cannot reset on its own. It aborts the media
// device first and runs its own hook once that device is idle.
TEST_F(TrunkDevTest, ResetOrAbortWhileDiallingWaitsForTheMedia) {
  for (bool reset : {true, false}) {
    SCOPED_TRACE(reset ? "reset" : "abort");
    trunk->needDial = true;
    trunk->dialThroughMedia = true;
    media->finishDial = false;  // the dial runs until aborted
    Listen();
    ASSERT_TRUE(trunk->Call("5550000", false));
    ASSERT_EQ(media->GetState(), DEVSTATE_Dialing);
    // The counters run on over both rounds, so each round compares with its own start values.
    const int resets = trunk->resets, aborts = trunk->aborts, mediaAborts = media->aborts;
    bool pending = false;
    ASSERT_TRUE(reset ? trunk->Reset(&pending) : trunk->Abort());
    EXPECT_EQ(media->aborts, mediaAborts + 1);
    // No events have been pumped yet, so the media device is still finishing and the hook must not
    // have run.
    EXPECT_EQ(trunk->resets, resets);  // not before the media device is idle
    EXPECT_EQ(trunk->aborts, aborts);
    ASSERT_TRUE(WaitTrunk(DEVSTATE_Idle));
    // Just the hook that was asked for runs: a reset must not also count as an abort, nor the
    // other way round.
    EXPECT_EQ(trunk->resets, resets + (reset ? 1 : 0));
    EXPECT_EQ(trunk->aborts, aborts + (reset ? 0 : 1));
    // The aborted dial must not be reported as a finished call attempt, because that would set
    // Connected or NoConnect on a trunk that is being reset.
    EXPECT_TRUE(trunk->mediaCompletions.empty());
    EXPECT_FALSE(trunk->IsMediaSubclassed());
    EXPECT_TRUE(MediaMonitorIsTheClients());
    EXPECT_EQ(MediaFreezes(), "");
    // Back to the normal setting, so that the next round starts from the same conditions.
    media->finishDial = true;
  }
}

TEST_F(TrunkDevTest, OwnMediaOperationsCheckTheirPreconditions) {
  // An abort of the trunk's own media operation makes sense just while one is running.
  EXPECT_FALSE(trunk->MediaAbort());
  ExpectError("trunkdev", 6, "Internal error: No MediaDev subclassed.");
  Listen();
  trunk->needDial = true;
  // Keeps the media device busy with work of its client. The trunk must not dial over it, and the
  // error names the state it found.
  ASSERT_TRUE(media->PlayDigits("9"));
  EXPECT_FALSE(trunk->MediaDial("1", false));
  ExpectError("trunkdev", 8, "Dependent Server Media in invalid state DEVSTATE_PlayingDigits. "
                             "Idle was expected");
  ASSERT_TRUE(PumpUntil([&] { return media->GetState() == DEVSTATE_Idle; }));
  // A media command that is refused ends the subclassing at once.
  media->dialSupported = false;
  EXPECT_FALSE(trunk->MediaDial("1", false));
  // If the subclassing stayed on after the refusal, the client would no longer see its own
  // device's changes.
  EXPECT_FALSE(trunk->IsMediaSubclassed());
  // The base's completion is an internal error.
  trunk->baseMediaComplete = true;
  EXPECT_FALSE(trunk->OnMediaCommandComplete(true));
  ExpectError("trunkdev", 10, "Internal error: CTrunkDev::OnMediaCommandComplete");
}

TEST_F(TrunkDevTest, RemoteHangUpHeardByTheMediaEndsTheCall) {
  // The line itself does not report the far end's hang-up, so the trunk keeps the media device
  // frozen during the call to hear it there.
  trunk->needRemote = true;
  Listen();
  ASSERT_TRUE(trunk->Call("1", false));
  ASSERT_TRUE(trunk->Event(DEVSTATE_Connected));
  EXPECT_EQ(MediaFreezes(), " SimTrunk0(cnt=1)");
  ASSERT_TRUE(media->Notify(NOTIFYTYPE_RemoteDisconnect));
  // The notification, raised on the media device, has changed the state of the trunk.
  EXPECT_EQ(trunk->GetState(), DEVSTATE_RemoteDisconnected);
  ASSERT_EQ(mediaClient.notifies.size(), 1u);  // not subclassed: passed on
  ASSERT_TRUE(trunk->Disconnect());
  ASSERT_TRUE(trunk->Event(DEVSTATE_Idle));
  EXPECT_TRUE(MediaMonitorIsTheClients());
}

TEST_F(TrunkDevTest, CloseGivesBackTheClientMonitorAndEveryFreeze) {
  trunk->needIncoming = true;
  Listen();
  ASSERT_TRUE(trunk->EnableIncomingCalls());
  ASSERT_TRUE(trunk->CloseCommand());
  // Checked before events are pumped: the borrowed monitors have to be returned during the close
  // command, not when the close completes.
  EXPECT_TRUE(MediaMonitorIsTheClients());
  CDevMonitor* current = nullptr;
  trunk->GetMonitor(&current);
  // The trunk also puts a monitor in front of its own client, and that one has to be gone as well.
  EXPECT_EQ(current, &monitor);
  ASSERT_TRUE(PumpUntil([&] { return manager.closed.size() == 1; }));
  EXPECT_EQ(monitor.changes.back().to, DEVSTATE_Closed);
  // TearDown then skips its own close, as this trunk has already been closed.
  trunk = nullptr;
}

TEST_F(TrunkDevTest, WhicheverOfTheTwoIsDestroyedFirstTheOtherIsLeftSound) {
  trunk->needIncoming = true;
  Listen();
  ASSERT_TRUE(trunk->EnableIncomingCalls());
  // The test deletes the device itself, so it is taken out of the manager's list first; the list
  // must not keep a dangling pointer.
  manager.open.erase({RESTYPE_Trunk, trunk->GetResIndex()});
  delete trunk;
  trunk = nullptr;
  // The destructor has to return the monitor, or the media device would call into a deleted trunk.
  EXPECT_TRUE(MediaMonitorIsTheClients());

  trunk = OpenDevice<FakeTrunk>(1);
  ASSERT_NE(trunk, nullptr);
  trunk->needIncoming = true;
  bool pending = false;
  ASSERT_TRUE(trunk->ListenTo(TECHTYPE_SimMedia, 0, &pending));
  ASSERT_TRUE(trunk->EnableIncomingCalls());
  EXPECT_EQ(trunk->GetFrozenMediaDev(), media);
  manager.open.erase({RESTYPE_Media, media->GetResIndex()});
  delete media;
  media = nullptr;
  // The other direction: deleting the media device has to clear the trunk's pointer to it.
  // Disabling incoming calls afterwards must succeed although there is nothing left to unfreeze.
  EXPECT_EQ(trunk->GetFrozenMediaDev(), nullptr);
  EXPECT_TRUE(trunk->DisableIncomingCalls());
}

TEST_F(TrunkDevTest, CapabilitiesComeFromTechnologyAndProfile) {
  struct Case {
    bool tech;
    int profileValue;  // -1: no entry
    // A capability needs the technology and a profile entry that is set; a missing entry counts as
    // no. That case has to come first, because the entries written by later cases stay in the
    // profile.
    bool ani, dnis;
  } cases[] = {
      {true, -1, false, false}, {true, 1, true, true}, {true, 0, false, false},
      {false, 1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.tech) + "/" + std::to_string(c.profileValue));
    trunk->techANI = trunk->techDNIS = c.tech;
    if (c.profileValue >= 0) {
      ASSERT_TRUE(profile.SetDevBool(TECHTYPE_SimTrunk, 0, REGID_ANISupported, c.profileValue));
      ASSERT_TRUE(profile.SetDevBool(TECHTYPE_SimTrunk, 0, REGID_DNISSupported, c.profileValue));
    }
    // Starts at the opposite of the expected value, so an answer that was not written is noticed.
    bool out = !c.ani;
    EXPECT_TRUE(trunk->IsANISupported(&out));
    EXPECT_EQ(out, c.ani);
    out = !c.dnis;
    EXPECT_TRUE(trunk->IsDNISSupported(&out));
    EXPECT_EQ(out, c.dnis);
  }
  bool blind = true, supervised = true, consultative = true;
  // Just one of the three transfer kinds is entered, which shows that each is looked up under its
  // own entry.
  ASSERT_TRUE(profile.SetDevBool(TECHTYPE_SimTrunk, 0, REGID_TransferSupervisedSupported, true));
  ASSERT_TRUE(trunk->TransferBlindSupported(&blind));
  ASSERT_TRUE(trunk->TransferSupervisedSupported(&supervised));
  ASSERT_TRUE(trunk->TransferConsultativeSupported(&consultative));
  EXPECT_FALSE(blind);
  EXPECT_TRUE(supervised);
  EXPECT_FALSE(consultative);
  char buf[16];
  int length = 0;
  ASSERT_TRUE(trunk->GetANI(buf, sizeof buf, &length));
  EXPECT_STREQ(buf, "5551000");
  bool ani = false, name = true;
  ASSERT_TRUE(trunk->IsANIAvailable(&ani, &name));
  EXPECT_TRUE(ani);
  EXPECT_FALSE(name);
}

// Walks one trunk through a chain of commands and line reports, each step starting where the one
// before ended. Changing a step therefore affects those after it.
TEST_F(TrunkDevTest, LineCommandsFollowTheStateTable) {
  enum Op { kEvent, kBlock, kUnBlock, kReject, kHold, kRetrieve, kCall, kTransfer };
  struct Step {
    Op op;
    DEVSTATE state;  // the state to report (kEvent) or expected after the command
  } steps[] = {
      {kBlock, DEVSTATE_Blocking},      {kEvent, DEVSTATE_Blocked},
      {kHold, DEVSTATE_Blocked},  // refused: not in a call
      {kUnBlock, DEVSTATE_UnBlocking},  {kEvent, DEVSTATE_Idle},
      {kEvent, DEVSTATE_InboundRinging}, {kReject, DEVSTATE_Rejecting},
      {kEvent, DEVSTATE_Idle},          {kCall, DEVSTATE_Calling},
      {kEvent, DEVSTATE_Connected},     {kHold, DEVSTATE_Holding},
      {kEvent, DEVSTATE_Idle},          {kRetrieve, DEVSTATE_Retrieving},
      {kEvent, DEVSTATE_Connected},     {kTransfer, DEVSTATE_Transferring},
      {kEvent, DEVSTATE_RemoteDisconnected},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(DevStateToStr(step.state));
    // Results of the commands are not checked, since the refused Hold is part of the sequence. The
    // state afterwards decides.
    switch (step.op) {
      case kEvent: ASSERT_TRUE(trunk->Event(step.state)); break;
      case kBlock: trunk->Block(); break;
      case kUnBlock: trunk->UnBlock(); break;
      case kReject: trunk->Reject(); break;
      case kHold: trunk->Hold(); break;
      case kRetrieve: trunk->Retrieve(); break;
      case kCall: trunk->Call("42", false); break;
      case kTransfer: trunk->Transfer("43", true, 0); break;
    }
    EXPECT_EQ(trunk->GetState(), step.state);
  }
  EXPECT_TRUE(trunk->IsCPARequested());  // the supervised transfer's flag
  // The refused Hold left no entry, so the state check stopped it before the hook. The single
  // "hold" comes from the connected call.
  EXPECT_EQ(trunk->calls, (std::vector<std::string>{"block", "unblock", "reject", "call:42",
                                                    "hold", "retrieve", "transfer:43:0"}));
}

TEST_F(TrunkDevTest, MonitorsReportWhatTheyCannotHandOn) {
  // Not attached to a trunk or to an original monitor, so every callback has to report an error
  // instead of following a null pointer.
  CTrunkDevTrunkMonitor lone;
  struct Case {
    std::function<bool()> call;
    int code;
  } cases[] = {
      {[&] { return lone.OnOperationComplete(true); }, 1},
      {[&] { return lone.OnTechEvent(devtest::TestEvent(1)); }, 2},
      {[&] { return lone.OnNotify(NOTIFYTYPE_Tone, true); }, 3},
      {[&] { return lone.OnStateChange(DEVSTATE_Idle, DEVSTATE_Calling, true, "", 0); }, 4},
      {[&] { return lone.Release(); }, 5},
      {[&] { return lone.OnStateChange(DEVSTATE_Idle, DEVSTATE_NetworkDown, true, "", 0); }, 6},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(c.call());
    ExpectError("trunkdevtrunkmonitor", c.code, c.code == 6 ? "Internal error: No trunk device."
                                                            : "Internal error: No original monitor.");
  }

  // A subclassed media device may only go back to Idle.
  trunk->needDial = true;
  trunk->dialThroughMedia = true;
  // Keeps the media device in Dialing, so that the subclassing lasts while the test calls the
  // monitor directly.
  media->finishDial = false;
  Listen();
  ASSERT_TRUE(trunk->Call("1", false));
  CDevMonitor* front = nullptr;
  // Fetches the monitor that the trunk has placed in front of the client.
  media->GetMonitor(&front);
  // The invented source position has to appear in the message, so that an error points to the code
  // that reported the state.
  EXPECT_FALSE(front->OnStateChange(DEVSTATE_Dialing, DEVSTATE_Playing, true, "tech.cpp", 77));
  ExpectError("trunkdevmediamonitor", 1,
              "OnStateChange(DEVSTATE_Dialing->DEVSTATE_Playing) new state is not Idle "
              "(tech.cpp:77)");
  // Called by the trunk for its own purpose, this abort counts as a normal completion: the result
  // is true and the trunk becomes Connected. With Reset or Abort of the trunk, the completion is
  // held back.
  ASSERT_TRUE(trunk->MediaAbort());
  ASSERT_TRUE(WaitTrunk(DEVSTATE_Connected));
  EXPECT_EQ(trunk->mediaCompletions, (std::vector<bool>{true}));
  EXPECT_TRUE(MediaMonitorIsTheClients());
}

TEST(TrunkDevStatics, NamesAndCallResults) {
  EXPECT_STREQ(CTrunkDev::HoldActionToStr(0), "HOLD_NOT_SUPPORTED");
  EXPECT_STREQ(CTrunkDev::HoldActionToStr(1), "HOLD_REGULAR");
  EXPECT_STREQ(CTrunkDev::HoldActionToStr(2), "HOLD_TRANSFER");
  // A value outside the known actions gives a fixed text rather than a null pointer.
  EXPECT_STREQ(CTrunkDev::HoldActionToStr(7), "Unknown HOLD action");
  struct Case {
    bool connected, ringing;
    DEVSTATE state;
  } cases[] = {{true, true, DEVSTATE_Connected},
               {false, true, DEVSTATE_InboundRinging},
               {false, false, DEVSTATE_NoConnect}};
  for (const Case& c : cases) {
    DEVSTATE s = DEVSTATE_Undefined;
    EXPECT_TRUE(CTrunkDev::CallResultToState(c.connected, c.ringing, &s));
    EXPECT_EQ(s, c.state);
  }
}

}  // namespace
