// The analog trunk on the simulated board's lines: calls in and out, caller
// identification, glare, the on-hook delay, and its parameters.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "dxmedia_support.h"
#include "r4agtrunk.h"
#include "vendor/srl.h"
#include "vendor/voice.h"

namespace {

using dxtest::DxFixture;

// Used twice: WriteTrunk stores it as each trunk's on-hook delay, and the timing checks take it as
// their lower bound. It is host time, measured with steady_clock.
constexpr int kDelayMs = 600;
// The clock of tests/simboard.ini.
constexpr double kBoardScale = 20;

// While it lives the board's clock all but stops: a hook switch that has
// started stays in progress whatever the host's load.
struct StoppedClock {
  StoppedClock() { simboard::SetTimeScale(1e-6); }
  // Restoring the scale in the destructor also covers an ASSERT that leaves the block early, so
  // later waits do not run against a stopped clock.
  ~StoppedClock() { simboard::SetTimeScale(kBoardScale); }
};

// Each test gets a profile with one trunk per simulated channel, all with caller ID on. Trunk
// index i, voice channel index i and board line i + 1 belong together, which is why the helpers
// take an index and the simboard calls get index + 1.
class AgTrunk : public DxFixture {
 protected:
  // The base comes first because the trunk entries go into the profile it prepares. The probe is
  // reset last, so the error counts the tests compare with 0 start after all of this setup.
  void SetUp() override {
    DxFixture::SetUp();
    manager.techs[TECHTYPE_R4AgTrunk] = {RESTYPE_Trunk, 4, dxtest::kChannels};
    for (int i = 0; i < dxtest::kChannels; ++i) WriteTrunk(i, true, true);
    // The first profile access looks for files the tests do not write.
    *probe = ClientProbe{};
  }



  // Writes the complete entry of trunk i, replacing what was there, so a test can call it again
  // with other flags before it opens the trunk. Indexes here count from 0 but channels and lines
  // from 1: i = 0 gives sub-device 1 and the slot of "line:1".
  void WriteTrunk(int i, bool ani, bool dnis) {
    const TECHTYPE t = TECHTYPE_R4AgTrunk;
    ASSERT_TRUE(profile.SetDevStr(t, i, REGID_DialogicDevName, ChannelName(i).c_str()));
    ASSERT_TRUE(profile.SetDevInt(t, i, REGID_BoardIndex, 1));
    ASSERT_TRUE(profile.SetDevInt(t, i, REGID_SubDevIndex, i + 1));
    ASSERT_TRUE(profile.SetDevInt(t, i, REGID_OnHookDelayMs, kDelayMs));
    ASSERT_TRUE(profile.SetDevBool(t, i, REGID_ANISupported, ani));
    ASSERT_TRUE(profile.SetDevBool(t, i, REGID_DNISSupported, dnis));
    ASSERT_TRUE(profile.SetDevInt(t, i, REGID_ListenType, LISTENTYPE_Free));
    ASSERT_TRUE(profile.SetDevInt(t, i, REGID_ListenBusType, LISTENBUSTYPE_SC));
    ASSERT_TRUE(profile.SetDevInt(t, i, REGID_ScBusTransmitSlot, simboard::TransmitSlot("line:" + std::to_string(i + 1))));
    // Ties the trunk to the voice channel of its own index. WithMedia depends on this pair when it
    // makes trunk and channel listen to each other's line.
    ASSERT_TRUE(profile.SetDevInt(t, i, REGID_RestrictListenMediaTechType, TECHTYPE_R4DxMedia));
    ASSERT_TRUE(profile.SetDevInt(t, i, REGID_RestrictListenMediaTechIndex, i));
  }

  CR4AgTrunk* OpenTrunk(int index) { return OpenDevice<CR4AgTrunk>(index); }

  // Looks at the present state on each round of pumping, so a state the device has already left
  // again does not count. False means the time ran out.
  static bool WaitState(CDev* dev, DEVSTATE state, int ms = 10000) {
    return devtest::PumpUntil([&] { return dev->GetState() == state; }, ms);
  }

  // A trunk with incoming calls on, its line ringing and the trunk told.
  CR4AgTrunk* Ringing(int index, const simboard::RingOptions& ring) {
    // Incoming calls are enabled before the ring, so this is the plain path of an offer. The cases
    // where the ring comes first have a test of their own.
    CR4AgTrunk* trunk = OpenTrunk(index);
    if (!trunk || !trunk->EnableIncomingCalls()) return nullptr;
    // These two checks do not end the helper: a trunk that failed to reach ringing is still
    // returned, with the failure recorded. Null means that the open or the enable failed.
    EXPECT_EQ(simboard::Ring(index + 1, ring), "");
    EXPECT_TRUE(WaitState(trunk, DEVSTATE_InboundRinging)) << LastText();
    return trunk;
  }

  // A trunk listening to the voice channel of its own line.
  CR4AgTrunk* WithMedia(int index) {
    // The voice channel is opened before the trunk is told to listen to it. Both must stay open
    // for a call, which is dialled through that channel.
    CR4DxMedia* media = Open(index);
    CR4AgTrunk* trunk = OpenTrunk(index);
    bool pending = false;
    if (!media || !trunk || !trunk->ListenTo(TECHTYPE_R4DxMedia, index, &pending)) return nullptr;
    return trunk;
  }

  static std::string Text(CR4AgTrunk* t, bool (CTrunkDev::*get)(char*, int, int*), int* needed = nullptr) {
    // The buffer starts as "x" and the size as -1, so a getter that returns true without writing
    // anything is not mistaken for one that gives an empty text.
    char buffer[100] = "x";
    int n = -1;
    EXPECT_TRUE((t->*get)(buffer, sizeof buffer, &n));
    if (needed) *needed = n;
    return buffer;
  }

  // Whether the trunk has heard a channel status event of 'bits' (its
  // channel status watch).
  static bool Heard(CR4AgTrunk* t, int bits) {
    // The second number is how long to wait for the event. With 0 the answer comes at once, so
    // this can be polled inside PumpUntil. A failed read also counts as not heard.
    const int query[] = {bits, 0};
    int value = 0;
    bool pending = false;
    return t->GetInt(REGID_R4AgWaitCstEvent, query, 2, &value, &pending) && value == 1;
  }

  // A trunk with incoming calls on after a call, its line back on hook and
  // the on-hook delay still running; the status events seen are cleared.
  CR4AgTrunk* InOnHookDelay(int index) {
    // A whole call is run first, since the delay follows the trunk's own disconnect.
    CR4AgTrunk* trunk = Ringing(index, {"5559999", "", "", false, 0});
    const int line = index + 1;
    bool pending = false;
    // The conditions run in order and the first that fails gives null. The delay must be raised
    // from 600 to 3000 ms before Disconnect starts it, and the status events cleared before then
    // too, so that a later Heard can only mean the next caller. The last wait is for the line and
    // not the trunk: the line is idle while the trunk still counts down in Disconnecting.
    if (!trunk || !trunk->Accept() || !WaitState(trunk, DEVSTATE_Connected) || !simboard::Hangup(line).empty() ||
        !WaitState(trunk, DEVSTATE_RemoteDisconnected) ||
        // Long enough for a ring to reach the trunk before the delay ends.
        !trunk->SetInt(REGID_OnHookDelayMs, 3000, &pending) ||
        !trunk->SetInt(REGID_R4AgClearCstEvent, kRingsBit | kRingOffBit, &pending) || !trunk->Disconnect() ||
        !devtest::PumpUntil([&] { return LineState(line).find(" idle ") != std::string::npos; }))
      return nullptr;
    return trunk;
  }

  // Counts how often a call was offered in a list of states. Tests want exactly 1, as a second
  // InboundRinging would mean the same call was offered twice.
  static int Offers(const std::vector<DEVSTATE>& states) {
    return static_cast<int>(std::count(states.begin(), states.end(), DEVSTATE_InboundRinging));
  }

  // Runs what the owner thread has queued now.
  static void DrainQueue() {
    // Does not wait: PeekMessage returns false once the queue is empty. Tests call it before they
    // check that a state has not changed, so that an event already queued has had its chance to
    // change it.
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  }

  // Bits for the channel status watch and its clear, which can be combined: both together are
  // 0x41. They are not the numbers of the event mask register, where 0x40 is accepted as one of
  // wink and reversal.
  static constexpr int kRingsBit = 0x1, kRingOffBit = 0x40;

  static std::string LineState(int line) {
    const std::string status = simboard::Status();
    const std::string key = "line " + std::to_string(line) + " ";
    size_t at = status.find(key);
    // An unknown line gives an empty text, in which no state word is found. If the last line has
    // no newline, the length becomes huge and substr stops at the end of the text.
    return at == std::string::npos ? "" : status.substr(at, status.find('\n', at) - at);
  }
};

TEST_F(AgTrunk, IncomingCallFromRingToIdleAfterTheOnHookDelay) {
  CR4AgTrunk* trunk = Ringing(0, {"5551234", "800", "Ann", false, 0});
  ASSERT_NE(trunk, nullptr);
  EXPECT_EQ(Text(trunk, &CTrunkDev::GetANI), "5551234");
  EXPECT_EQ(Text(trunk, &CTrunkDev::GetDNIS), "800");
  EXPECT_EQ(Text(trunk, &CTrunkDev::GetCallerName), "Ann");
  ASSERT_TRUE(trunk->Accept());
  ASSERT_TRUE(WaitState(trunk, DEVSTATE_Connected)) << LastText();
  EXPECT_EQ(simboard::Counts(1).answered, 1);
  ASSERT_EQ(simboard::Hangup(1), "");
  ASSERT_TRUE(WaitState(trunk, DEVSTATE_RemoteDisconnected)) << LastText();

  // Taken before Disconnect, so the measured time covers the hook switch as well as the delay and
  // cannot fall short of the delay alone.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(trunk->Disconnect());
  bool seenOnHookWhileDisconnecting = false;
  ASSERT_TRUE(devtest::PumpUntil([&] {
    // Line on hook and trunk still disconnecting is a passing condition, so it is noted inside the
    // polling. It shows that the delay runs after the line has gone on hook.
    if (LineState(1).find(" idle ") != std::string::npos && trunk->GetState() == DEVSTATE_Disconnecting)
      seenOnHookWhileDisconnecting = true;
    return trunk->GetState() == DEVSTATE_Idle;
  }));
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  EXPECT_TRUE(seenOnHookWhileDisconnecting);
  EXPECT_GE(elapsed.count(), kDelayMs);
  EXPECT_EQ(simboard::Counts(1).completed, 1);
  // Disconnecting is not in this list although the polling above saw it: the last step recorded
  // after RemoteDisconnected is Idle.
  const std::vector<DEVSTATE> expected = {DEVSTATE_Idle, DEVSTATE_InboundRinging, DEVSTATE_Connected,
                                          DEVSTATE_RemoteDisconnected, DEVSTATE_Idle};
  EXPECT_EQ(SeenStates(), expected);
  EXPECT_EQ(probe->errors, 0) << LastText();
}

// What the trunk hands out of the caller-ID frame, by the profile's flags
// and the frame the caller sends.
TEST_F(AgTrunk, CallerIdFollowsTheProfileAndTheFrameType) {
  struct Case {
    bool ani, dnis, sdmf;
    const char *wantAni, *wantDnis, *wantName;
    bool dnisSupported;
  };
  // The second row has DNIS on in the profile, but its frame brings only the caller's number, so
  // DNIS counts as unsupported for that call. The third withholds the DNIS and keeps the name.
  // With both flags off, in the fourth, the name is withheld too.
  const Case cases[] = {
      {true, true, false, "5550001", "800", "Bob", true},
      {true, true, true, "5550001", "", "", false},
      {true, false, false, "5550001", "", "Bob", false},
      {false, false, false, "", "", "", false},
  };
  int line = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(line);
    // Each case takes a line of its own, so the flags are in the profile before that trunk is
    // first opened.
    WriteTrunk(line, c.ani, c.dnis);
    CR4AgTrunk* trunk = Ringing(line, {"5550001", "800", "Bob", c.sdmf, 0});
    ASSERT_NE(trunk, nullptr);
    int needed = -1;
    EXPECT_EQ(Text(trunk, &CTrunkDev::GetANI, &needed), c.wantAni);
    // An empty number must also report size 0; the -1 set above would remain if the getter had not
    // written it.
    if (!*c.wantAni) {
      EXPECT_EQ(needed, 0);
    }
    EXPECT_EQ(Text(trunk, &CTrunkDev::GetDNIS), c.wantDnis);
    EXPECT_EQ(Text(trunk, &CTrunkDev::GetCallerName), c.wantName);
    // Starts as the opposite of the expected value, so an answer that was not written fails the
    // check.
    bool supported = !c.dnisSupported;
    EXPECT_TRUE(trunk->IsDNISSupported(&supported));
    EXPECT_EQ(supported, c.dnisSupported);
    int mode = 0;
    EXPECT_EQ(dx_getparm(trunk->GetChannelHandle(), 0x28000001, &mode), 0);
    // The channel's mode follows the two flags together: 2 if either is on, as in the first three
    // rows, and 1 in the last, where both are off.
    EXPECT_EQ(mode, c.ani || c.dnis ? 2 : 1);
    ++line;
  }
}

// The board tells of a call with one ring event. A call that rang before
// the trunk took calls is offered from the line's state once it does; a ring
// event that comes after that offers nothing more.
TEST_F(AgTrunk, ACallRingingBeforeTheTrunkTakesCallsIsOffered) {
  enum class When { BeforeTheOpen, WhileCallsAreOff, JustBeforeTheEnable, DuringTheOnHookDelay };
  const struct {
    When when;
    const char* name;
  } cases[] = {{When::BeforeTheOpen, "before the open"},
               {When::WhileCallsAreOff, "while incoming calls are off"},
               {When::JustBeforeTheEnable, "just before the enable"},
               {When::DuringTheOnHookDelay, "during the on-hook delay after a call"}};
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int line = index + 1;
    const simboard::RingOptions call{"555000" + std::to_string(line), "800", "", false, 0};
    CR4AgTrunk* trunk = nullptr;
    // Marks where this case's state changes begin, so that the count of offers at the end leaves
    // out those of earlier cases.
    size_t from = monitor.changes.size();
    switch (c.when) {
      case When::BeforeTheOpen:
        ASSERT_EQ(simboard::Ring(line, call), "");
        trunk = OpenTrunk(index);
        ASSERT_NE(trunk, nullptr) << LastText();
        ASSERT_TRUE(trunk->EnableIncomingCalls()) << LastText();
        break;
      case When::WhileCallsAreOff:
      case When::JustBeforeTheEnable:
        trunk = OpenTrunk(index);
        ASSERT_NE(trunk, nullptr) << LastText();
        ASSERT_EQ(simboard::Ring(line, call), "");
        if (c.when == When::WhileCallsAreOff) {
          // Waiting for the ring event here uses it up while calls are off. The enable that
          // follows then has no event left to go by and must find the call from the line.
          // JustBeforeTheEnable skips this wait, so there the event may arrive after the enable.
          ASSERT_TRUE(devtest::PumpUntil([&] { return Heard(trunk, kRingsBit); }, 10000));
          EXPECT_EQ(trunk->GetState(), DEVSTATE_Idle);
        }
        ASSERT_TRUE(trunk->EnableIncomingCalls()) << LastText();
        break;
      case When::DuringTheOnHookDelay:
        trunk = InOnHookDelay(index);
        ASSERT_NE(trunk, nullptr) << LastText();
        // Moved forward because InOnHookDelay has run a call of its own, whose offer would
        // otherwise make the count 2.
        from = monitor.changes.size();
        ASSERT_EQ(simboard::Ring(line, call), "");
        ASSERT_TRUE(devtest::PumpUntil([&] { return Heard(trunk, kRingsBit); }, 10000));
        // Confirms that the ring was heard inside the 3000 ms delay; if the delay had already
        // ended, the case would test an ordinary ring.
        ASSERT_EQ(trunk->GetState(), DEVSTATE_Disconnecting);
        break;
    }
    ASSERT_TRUE(WaitState(trunk, DEVSTATE_InboundRinging)) << LastText();
    // Once the ring event is known to have been handled, the state is checked again: a late event
    // must neither end the offer nor repeat it. With a ring before the open there is no such event
    // to wait for.
    if (c.when != When::BeforeTheOpen) {
      ASSERT_TRUE(devtest::PumpUntil([&] { return Heard(trunk, kRingsBit); }, 10000));
      DrainQueue();
    }
    EXPECT_EQ(trunk->GetState(), DEVSTATE_InboundRinging);
    EXPECT_EQ(Text(trunk, &CTrunkDev::GetANI), call.ani);
    ASSERT_TRUE(trunk->Accept()) << LastText();
    ASSERT_TRUE(WaitState(trunk, DEVSTATE_Connected)) << LastText();
    EXPECT_EQ(Offers(SeenStates(from)), 1);
    ++index;
  }
  EXPECT_EQ(probe->errors, 0) << LastText();
}

TEST_F(AgTrunk, ACallerWhoGivesUpDuringTheOnHookDelayIsNotOffered) {
  CR4AgTrunk* trunk = InOnHookDelay(0);
  ASSERT_NE(trunk, nullptr) << LastText();
  ASSERT_EQ(simboard::Ring(1, {"1", "2", "", false, 0}), "");
  ASSERT_EQ(simboard::Hangup(1), "");
  // The ring-off bit was cleared before the disconnect, so it can only come from this caller. The
  // state check after it shows that both ring and hangup fell within the delay.
  ASSERT_TRUE(devtest::PumpUntil([&] { return Heard(trunk, kRingOffBit); }, 10000));
  ASSERT_EQ(trunk->GetState(), DEVSTATE_Disconnecting);
  ASSERT_TRUE(WaitState(trunk, DEVSTATE_Idle)) << LastText();
  // The trunk has returned to Idle; emptying the queue gives a late offer of the vanished call the
  // chance to show itself.
  DrainQueue();
  EXPECT_EQ(trunk->GetState(), DEVSTATE_Idle);
  EXPECT_EQ(probe->errors, 0) << LastText();
}

TEST_F(AgTrunk, RingsWithoutAnAnswer) {
  CR4AgTrunk* trunk = OpenTrunk(0);
  ASSERT_NE(trunk, nullptr);
  ASSERT_TRUE(trunk->EnableIncomingCalls());

  // The caller gives up before the answer.
  ASSERT_EQ(simboard::Ring(1, {"1", "2", "", false, 0}), "");
  ASSERT_TRUE(WaitState(trunk, DEVSTATE_InboundRinging));
  ASSERT_EQ(simboard::Hangup(1), "");
  ASSERT_TRUE(WaitState(trunk, DEVSTATE_Idle));
  // The number "1" of the caller who gave up must not remain readable after the trunk is idle
  // again.
  EXPECT_EQ(Text(trunk, &CTrunkDev::GetANI), "");

  // A reject leaves the line ringing and the trunk idle at once.
  ASSERT_EQ(simboard::Ring(1, {"1", "2", "", false, 0}), "");
  ASSERT_TRUE(WaitState(trunk, DEVSTATE_InboundRinging));
  ASSERT_TRUE(trunk->Reject());
  ASSERT_TRUE(WaitState(trunk, DEVSTATE_Idle));
  // The rejected call is not offered again while it rings on.
  DrainQueue();
  EXPECT_EQ(trunk->GetState(), DEVSTATE_Idle);
  EXPECT_NE(LineState(1).find(" ringing "), std::string::npos) << LineState(1);
  EXPECT_EQ(simboard::Counts(1).answered, 0);
  EXPECT_EQ(probe->errors, 0) << LastText();
}

// Calls placed through the voice channel: the call-progress outcome gives
// the trunk's state and result.
TEST_F(AgTrunk, OutgoingCallsDialThroughTheVoiceChannel) {
  struct Case {
    const char* outcome;
    DEVSTATE state;
    bool connected;
  };
  const Case cases[] = {{"connect", DEVSTATE_Connected, true}, {"busy", DEVSTATE_NoConnect, false}};
  int line = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outcome);
    CR4AgTrunk* trunk = WithMedia(line);
    ASSERT_NE(trunk, nullptr) << LastText();
    // The outcome is set for the next call on the line, so it has to be given before Call.
    ASSERT_EQ(simboard::AnswerNext(line + 1, c.outcome), "");
    ASSERT_TRUE(trunk->Call("5551234", true)) << LastText();
    ASSERT_TRUE(WaitState(trunk, c.state)) << LastText();
    // The first result starts as the opposite of what is expected: false for "connect", true for
    // "busy". The second is read but not checked.
    bool first = !c.connected, second = true;
    EXPECT_TRUE(trunk->GetCPAResult(&first, &second));
    EXPECT_EQ(first, c.connected);
    EXPECT_EQ(simboard::Dialled(line + 1), "5551234");
    // A call that did not connect also needs Disconnect before the trunk is idle again.
    ASSERT_TRUE(trunk->Disconnect());
    EXPECT_TRUE(WaitState(trunk, DEVSTATE_Idle)) << LastText();
    ++line;
  }
  EXPECT_EQ(probe->errors, 0) << LastText();
}

TEST_F(AgTrunk, ACallNeedsItsVoiceChannel) {
  CR4AgTrunk* trunk = OpenTrunk(0);
  ASSERT_NE(trunk, nullptr);
  EXPECT_FALSE(trunk->Call("1", false));
  EXPECT_NE(LastText().find("Need to be listening to a media for Call command"), std::string::npos) << LastText();
}

// A ring while the line goes off hook for a call or a block seizes it.
TEST_F(AgTrunk, GlareTurnsTheOffHookIntoAConnectedCall) {
  for (bool block : {false, true}) {
    SCOPED_TRACE(block ? "block" : "call");
    const int line = block ? 1 : 0;
    CR4AgTrunk* trunk = WithMedia(line);
    ASSERT_NE(trunk, nullptr) << LastText();
    {
      // The ring must come while the off-hook is still switching.
      StoppedClock stopped;
      // Both must return while the hook is still switching; the CS_HOOK check proves that the ring
      // below really meets an unfinished off-hook.
      ASSERT_TRUE(block ? trunk->Block() : trunk->Call("5550000", false));
      ASSERT_EQ(ATDX_STATE(trunk->GetChannelHandle()), CS_HOOK);
      ASSERT_EQ(simboard::Ring(line + 1, {"1", "", "", false, 0}), "");
    }
    // The clock runs again from the closing brace above, which lets the hook switch finish.
    // Waiting inside the block would time out.
    ASSERT_TRUE(WaitState(trunk, DEVSTATE_Connected)) << LastText();
    // The number 5550000 must not have been dialled: the off-hook answered the caller, so the
    // board counts one answered call instead.
    EXPECT_EQ(simboard::Dialled(line + 1), "");
    EXPECT_EQ(simboard::Counts(line + 1).answered, 1);
  }
}

TEST_F(AgTrunk, BlockAndUnblock) {
  CR4AgTrunk* trunk = OpenTrunk(0);
  ASSERT_NE(trunk, nullptr);
  ASSERT_TRUE(trunk->Block());
  ASSERT_TRUE(WaitState(trunk, DEVSTATE_Blocked));
  EXPECT_NE(LineState(1).find(" off hook "), std::string::npos) << LineState(1);
  ASSERT_TRUE(trunk->UnBlock());
  ASSERT_TRUE(WaitState(trunk, DEVSTATE_Idle));
  EXPECT_NE(LineState(1).find(" idle "), std::string::npos) << LineState(1);
}

// A line found off hook is put on hook, and the trunk is idle only after
// the delay; a channel that is switching its hook refuses the open.
TEST_F(AgTrunk, OpenPutsAnOffHookLineOnHook) {
  // A second handle on the same channel takes the line off hook, and the synchronous call returns
  // with the switch done, so the trunk finds a settled off-hook line.
  const int other = dx_open("dxxxB1C1", 0);
  ASSERT_GE(other, 0);
  ASSERT_EQ(dx_sethook(other, DX_OFFHOOK, EV_SYNC), 0);
  const auto start = std::chrono::steady_clock::now();
  CR4AgTrunk* trunk = OpenTrunk(0);
  ASSERT_NE(trunk, nullptr) << LastText();
  // There is no wait before this check: the open returns with the trunk already idle, so the delay
  // is part of the time the open takes.
  EXPECT_EQ(trunk->GetState(), DEVSTATE_Idle);
  EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count(),
            kDelayMs);
  EXPECT_NE(LineState(1).find(" idle "), std::string::npos) << LineState(1);

  dx_close(other);
}

TEST_F(AgTrunk, OpenRefusesAChannelSwitchingItsHook) {
  // A slow hook switch (20 s of board time, 1 s here) holds the channel.
  ASSERT_EQ(simboard::Configure("[Simulator]\nControl=off\nTimeScale=20\nHookMs=20000\n[Board1]\nKind=analog\n"), "");
  simboard::Reset();
  const int other = dx_open("dxxxB1C2", 0);
  ASSERT_GE(other, 0);
  // Asynchronous, so it returns with the switch under way; the open below has to happen within
  // that second. Channel 2 is trunk index 1.
  ASSERT_EQ(dx_sethook(other, DX_OFFHOOK, EV_ASYNC), 0);
  const int errors = probe->errors;
  EXPECT_EQ(OpenTrunk(1), nullptr);
  EXPECT_GT(probe->errors, errors);
  dx_close(other);
  EXPECT_EQ(simboard::Configure(velimtest::ReadFile(std::getenv("QEL_SIMBOARD"))), "");
  simboard::Reset();
}

TEST_F(AgTrunk, TransferHoldAndRetrieveAreRefused) {
  CR4AgTrunk* trunk = OpenTrunk(0);
  ASSERT_NE(trunk, nullptr);
  EXPECT_FALSE(trunk->DoTransfer(0));
  ExpectError("R4AgTrunk", 14, "Transfer not supported");
  EXPECT_FALSE(trunk->DoHold());
  ExpectError("R4AgTrunk", 26, "Hold not supported");
  EXPECT_FALSE(trunk->DoRetrieve());
  ExpectError("R4AgTrunk", 27, "Retrieve not supported");
}

// ---- parameters ----

int GetInt(CDev* dev, REGID id, std::initializer_list<int> indexes, bool* pending = nullptr) {
  // A value that no test expects, so a read that fails or writes nothing shows up in the caller's
  // comparison as well.
  int value = -99;
  bool p = false;
  EXPECT_TRUE(dev->GetInt(id, std::data(indexes), static_cast<int>(indexes.size()), &value, pending ? pending : &p));
  return value;
}

TEST_F(AgTrunk, ChannelStatusWatch) {
  CR4AgTrunk* trunk = OpenTrunk(0);
  ASSERT_NE(trunk, nullptr);
  constexpr int kRings = 0x1, kLoopOff = 0x10;
  EXPECT_EQ(GetInt(trunk, REGID_R4AgWaitCstEvent, {kRings, 0}), 0);
  // A wait that the event ends.
  int value = -1;
  bool pending = false;
  const int wait[] = {kRings, 30};
  // The call returns at once with pending set, and the result is written into value later, while
  // messages are pumped. The variable must therefore outlive the wait, and is set to -1 beforehand
  // so that 1 (event) and 0 (no event) can be told apart.
  ASSERT_TRUE(trunk->GetInt(REGID_R4AgWaitCstEvent, wait, 2, &value, &pending));
  EXPECT_TRUE(pending);
  ASSERT_EQ(simboard::Ring(1, {"1", "", "", false, 0}), "");
  ASSERT_TRUE(devtest::PumpUntil([&] { return value == 1; })) << value;
  // Seen events stay until cleared.
  EXPECT_EQ(GetInt(trunk, REGID_R4AgWaitCstEvent, {kRings, 0}), 1);
  bool p = false;
  ASSERT_TRUE(trunk->SetInt(REGID_R4AgClearCstEvent, kRings, &p));
  EXPECT_EQ(GetInt(trunk, REGID_R4AgWaitCstEvent, {kRings, 0}), 0);
  // A wait that times out, and one that an on-hook ends.
  value = -1;
  // Nothing here causes the loop event, so this wait runs out and gives 0, well inside the 5000 ms
  // allowed.
  const int shortWait[] = {kLoopOff, 1};
  ASSERT_TRUE(trunk->GetInt(REGID_R4AgWaitCstEvent, shortWait, 2, &value, &pending));
  ASSERT_TRUE(devtest::PumpUntil([&] { return value == 0; }, 5000));
  // The line has to be off hook before UnBlock can put it on hook. The wait starts while that is
  // under way, and its 0 comes from the on-hook, before the trunk is idle.
  ASSERT_TRUE(trunk->Block()) << LastText();
  ASSERT_TRUE(WaitState(trunk, DEVSTATE_Blocked));
  value = -1;
  ASSERT_TRUE(trunk->UnBlock());
  ASSERT_TRUE(trunk->GetInt(REGID_R4AgWaitCstEvent, wait, 2, &value, &pending)) << LastText();
  ASSERT_TRUE(devtest::PumpUntil([&] { return value == 0; }));
  EXPECT_TRUE(WaitState(trunk, DEVSTATE_Idle));
  // The array behind std::data({1}) lives until the end of the full expression, long enough for
  // the call but not for keeping the pointer.
  EXPECT_FALSE(trunk->SetInt(REGID_R4AgWaitCstEvent, std::data({1}), 1, 1, &p));
  ExpectError("R4AgTrunkGs", 68, "Please use GetInt instead of SetInt with the same parameters.");
}

TEST_F(AgTrunk, EventMaskTakesOnlyWinkAndReversal) {
  CR4AgTrunk* trunk = OpenTrunk(0);
  ASSERT_NE(trunk, nullptr);
  bool p = false;
  EXPECT_TRUE(trunk->SetInt(REGID_R4AgSetCstEventMask, 0x40, &p)) << LastText();
  EXPECT_TRUE(trunk->SetInt(REGID_R4AgSetCstEventMask, 0x200, &p)) << LastText();
  EXPECT_FALSE(trunk->SetInt(REGID_R4AgSetCstEventMask, 0x80, &p));
  ExpectError("R4AgTrunkGs", 65, "The only supported events here are DM_WINK and DM_LCREV but mask=0x80");
}

TEST_F(AgTrunk, ParameterDispatchAndPlainReads) {
  CR4AgTrunk* trunk = OpenTrunk(0);
  ASSERT_NE(trunk, nullptr);
  EXPECT_EQ(GetInt(trunk, REGID_R4AgDevHandle, {}), trunk->GetChannelHandle());
  EXPECT_EQ(GetInt(trunk, REGID_R4ATDV_LASTERR, {}), 0);
  bool p = false;
  ASSERT_TRUE(trunk->SetInt(REGID_OnHookDelayMs, 50, &p));
  EXPECT_EQ(trunk->GetOnHookDelayMs(), 50);
  // The index list carries the parameter number and the last number is its value. It is read back
  // through the library directly, so the check does not depend on the trunk's own read.
  ASSERT_TRUE(trunk->SetInt(REGID_R4AgSetParm, std::data({0x1234}), 1, 7, &p));
  int value = 0;
  EXPECT_EQ(dx_getparm(trunk->GetChannelHandle(), 0x1234, &value), 0);
  EXPECT_EQ(value, 7);
  int v = 0;
  // This register needs a parameter number as its index; without one the error reports 0 input
  // parameters.
  EXPECT_FALSE(trunk->GetInt(REGID_R4AgD42Parm, &v, &p));
  ExpectError("R4AgTrunkGS", 70, "'Device RegId not supported' Bad nr. input params (0)");
  EXPECT_FALSE(trunk->GetInt(REGID_RecordBeep, &v, &p));
  ExpectError("R4AgTrunkGS", 71, "RecordBeep");
  // D/42 features on a line of an ordinary board fail before any board call.
  EXPECT_FALSE(trunk->GetInt(REGID_R4AgD42BrdStatus, &v, &p));
  ExpectError("R4AgTrunkGs", 4, "Device is not a D/x2 board.");
  char text[64];
  int needed = 0;
  EXPECT_FALSE(trunk->GetStr(REGID_R4AgD42Display, text, sizeof text, &needed, &p));
  ExpectError("R4AgTrunkGs", 11, "Device is not a D/x2 board.");
}

// Station-set features on a line of a D/42-NS board (the inventory's
// channel type 3), as the scan marks its trunks.
class AgStation : public AgTrunk {
 protected:
  // The base writes ordinary trunks first, then the board is replaced and trunk 0 alone is marked
  // as a station line. The marks must be in the profile before the open, so station tests use
  // trunk 0.
  void SetUp() override {
    AgTrunk::SetUp();
    ASSERT_EQ(simboard::Configure("[Simulator]\nControl=off\nTimeScale=20\n[Board1]\nKind=analog\nChannels=4\nD42Type=3\n"),
              "");
    simboard::Reset();
    ASSERT_TRUE(profile.SetDevBool(TECHTYPE_R4AgTrunk, 0, REGID_R4AgIsD42, true));
    ASSERT_TRUE(profile.SetDevInt(TECHTYPE_R4AgTrunk, 0, REGID_R4AgD42Type, 3));
  }
  void TearDown() override {
    AgTrunk::TearDown();
    // Back to the inventory the other tests share.
    EXPECT_EQ(simboard::Configure(velimtest::ReadFile(std::getenv("QEL_SIMBOARD"))), "");
    simboard::Reset();
  }
  std::string Str(CDev* dev, REGID id, int size, int* needed, bool ok = true) {
    // The real buffer is larger than the sizes passed in, so a test can claim 48 or 0 bytes to try
    // the size check without overrunning it. A call that writes nothing returns an empty text.
    char text[128] = "";
    bool p = false;
    EXPECT_EQ(dev->GetStr(id, text, size, needed, &p), ok) << LastText();
    return text;
  }
};

TEST_F(AgStation, FeatureSessionDisplayAndParameters) {
  CR4AgTrunk* trunk = OpenTrunk(0);
  ASSERT_NE(trunk, nullptr) << LastText();
  bool p = false;
  int needed = 0;
  // Without a session the session's features are refused.
  EXPECT_FALSE(trunk->SetStr(REGID_R4AgD42WriteToDisplay, "HELLO", &p));
  ExpectError("R4AgTrunkGs", 49, "You do not have a feature session open.");
  EXPECT_FALSE(trunk->SetBool(REGID_R4AgD42CloseFeatureSession, true, &p));
  ExpectError("R4AgTrunkGs", 53, "You do not have a feature session open.");

  ASSERT_TRUE(trunk->SetInt(REGID_R4AgD42OpenFeatureSession, 0, &p)) << LastText();
  EXPECT_FALSE(trunk->SetInt(REGID_R4AgD42OpenFeatureSession, 0, &p));
  ExpectError("R4AgTrunkGs", 45, "You already have a feature session open.");
  EXPECT_EQ(Str(trunk, REGID_R4AgD42NSExt, 5, &needed), "211");
  EXPECT_EQ(GetInt(trunk, REGID_R4AgD42NSTermType, {}), 5);
  ASSERT_TRUE(trunk->SetStr(REGID_R4AgD42WriteToDisplay, "HELLO", &p)) << LastText();
  EXPECT_EQ(Str(trunk, REGID_R4AgD42Display, 49, &needed), "HELLO");
  // The size reported is that of the whole display, not of the five letters of HELLO.
  EXPECT_EQ(needed, 49);
  // A buffer one byte short fails; size 0 only reports the size.
  Str(trunk, REGID_R4AgD42Display, 48, &needed, false);
  ExpectError("R4AgTrunkGs", 12, "Return buffer is 48 bytes, must be at least 49");
  // Cleared so that the 49 below must come from the size-0 query and not from the earlier read.
  needed = 0;
  Str(trunk, REGID_R4AgD42Display, 0, &needed);
  EXPECT_EQ(needed, 49);
  ASSERT_TRUE(trunk->SetBool(REGID_R4AgD42CloseFeatureSession, false, &p)) << LastText();

  // Parameters: numbers and the two text parameters, each by its own type.
  ASSERT_TRUE(trunk->SetInt(REGID_R4AgD42Parm, std::data({3}), 1, 42, &p)) << LastText();
  EXPECT_EQ(GetInt(trunk, REGID_R4AgD42Parm, {3}), 42);
  EXPECT_FALSE(trunk->SetInt(REGID_R4AgD42Parm, std::data({10}), 1, 1, &p));
  ExpectError("R4AgTrunkGs", 25, "You must use SetStr with parmnum 10");
  // Parameter 11 holds at most 7 characters: "1234567" is stored and read back, while "12345678"
  // below is refused with its length in the error.
  ASSERT_TRUE(trunk->SetStr(REGID_R4AgD42Parm, std::data({11}), 1, "1234567", &p)) << LastText();
  char text[16] = "";
  ASSERT_TRUE(trunk->GetStr(REGID_R4AgD42Parm, std::data({11}), 1, text, sizeof text, &needed, &p)) << LastText();
  EXPECT_STREQ(text, "1234567");
  EXPECT_FALSE(trunk->SetStr(REGID_R4AgD42Parm, std::data({11}), 1, "12345678", &p));
  ExpectError("R4AgTrunkGs", 33, "Value buffer is 8 characters, must be no more than 7");
  EXPECT_FALSE(trunk->SetStr(REGID_R4AgD42Parm, std::data({3}), 1, "1", &p));
  ExpectError("R4AgTrunkGs", 32, "You must use SetInt with parmnum 3");

  // Features of other station boards.
  int v = 0;
  EXPECT_FALSE(trunk->GetInt(REGID_R4AgD42Flag, std::data({1}), 1, &v, &p));
  ExpectError("R4AgTrunkGs", 36, "R4AgD42Flag is only valid for D/42-SX boards.");
  EXPECT_FALSE(trunk->GetStr(REGID_R4AgD42DisplayEx, text, sizeof text, &needed, &p));
  ExpectError("R4AgTrunkGs", 15, "R4AgD42DisplayEx is only valid for D/82 boards.");
  EXPECT_FALSE(trunk->GetInt(REGID_R4AgD42Indicator, std::data({49}), 1, &v, &p));
  ExpectError("R4AgTrunkGs", 19, "index must be in range 0-48");
  // Index 0 is the lower end of the valid range, whose upper end 48 is the one that 49 just
  // passed.
  EXPECT_EQ(GetInt(trunk, REGID_R4AgD42Indicator, {0}), 0);
  EXPECT_EQ(GetInt(trunk, REGID_R4AgD42BrdStatus, {}), 1);
}

}  // namespace
