// Analog lines: rings, the hook, loop current, caller identification,
// glare and the calls the channel places.
#include <gtest/gtest.h>

#include "sim/board.h"
#include "tests/sim_test_support.h"
#include "vendor/voice.h"

namespace {

using simtest::EventLog;

class Line : public simtest::ChannelTest {
 protected:
  void SetUp() override {
    ChannelTest::SetUp();
    ASSERT_EQ(dx_setevtmsk(h, DM_RINGS | DM_RNGOFF | DM_LCOFF | DM_LCON), 0);
  }
  void Answer() {
    // An ASSERT here leaves only this helper; the test that called it goes on.
    ASSERT_EQ(dx_sethook(h, DX_OFFHOOK, EV_SYNC), 0);
    EXPECT_EQ(ATDX_HOOKST(h), DX_OFFHOOK);
  }
  std::string CallerId(int info) {
    unsigned char buffer[64] = {};
    return dx_gtextcallid(h, info, buffer) == 0 ? reinterpret_cast<char*>(buffer) : "(none)";
  }
};

TEST_F(Line, AnAnsweredCallEndsWhenTheCallerHangsUp) {
  ASSERT_EQ(simboard::Ring(1, {"5551234", "100", "Ann", false, 0}), "");
  ASSERT_TRUE(EventLog::Get().WaitFor(h, TDX_CST));
  // The hook bit is set while on hook: it is expected here and gone after Answer().
  EXPECT_TRUE(ATDX_LINEST(h) & RLS_HOOK);
  EXPECT_TRUE(ATDX_LINEST(h) & RLS_RING);
  Answer();
  EXPECT_FALSE(ATDX_LINEST(h) & RLS_HOOK);
  EXPECT_TRUE(ATDX_LINEST(h) & RLS_LCSENSE);
  ASSERT_EQ(simboard::Hangup(1), "");
  EXPECT_FALSE(ATDX_LINEST(h) & RLS_LCSENSE);
  ASSERT_EQ(dx_sethook(h, DX_ONHOOK, EV_SYNC), 0);
  // Statuses arrive by handler, so the exact list is compared only once three are in.
  ASSERT_TRUE(simtest::Eventually([&] { return EventLog::Get().Statuses(h).size() >= 3; }));
  EXPECT_EQ(EventLog::Get().Statuses(h), (std::vector<uint16_t>{DE_RINGS, DE_LCON, DE_LCOFF}));
  simboard::LineCounts c = simboard::Counts(1);
  EXPECT_EQ(c.offered, 1);
  EXPECT_EQ(c.answered, 1);
  EXPECT_EQ(c.remoteHangups, 1);
  EXPECT_EQ(c.completed, 1);
}

TEST_F(Line, ACallerWhoGivesUpRingsOff) {
  simboard::SetTimeScale(100);
  ASSERT_EQ(simboard::Ring(1, {"5551234", "", "", false, 3000}), "");
  ASSERT_TRUE(simtest::Eventually([&] {
    // The last status is tested, since ring events may come before the caller gives up.
    std::vector<uint16_t> s = EventLog::Get().Statuses(h);
    return !s.empty() && s.back() == DE_RNGOFF;
  }));
  EXPECT_EQ(simboard::Counts(1).abandoned, 1);
  EXPECT_EQ(dx_gtcallid(h, nullptr), -1);
  unsigned char ani[32];
  EXPECT_EQ(dx_gtcallid(h, ani), -1) << "no caller once the call is gone";
  EXPECT_EQ(ATDV_LASTERR(h), EDX_CLIDINFO);
}

TEST_F(Line, CallerIdentificationFollowsTheFrameType) {
  struct Case {
    bool sdmf;
    unsigned char frame;
    const char* name;
    const char* dnis;
  } cases[] = {{false, CLIDFRAME_MDMF, "Ann Lee", "100"}, {true, CLIDFRAME_SDMF, "(none)", "(none)"}};
  // Both rings carry a name and a dialled number, but the SDMF frame delivers only the caller's
  // number, so the other two read "(none)".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sdmf ? "sdmf" : "mdmf");
    ASSERT_EQ(simboard::Ring(1, {"5551234", "100", "Ann Lee", c.sdmf, 0}), "");
    unsigned char frame[4] = {};
    ASSERT_EQ(dx_gtextcallid(h, CLIDINFO_FRAMETYPE, frame), 0);
    EXPECT_EQ(frame[0], c.frame);
    EXPECT_EQ(CallerId(MCLASS_DN), "5551234");
    EXPECT_EQ(CallerId(MCLASS_NAME), c.name);
    EXPECT_EQ(CallerId(MCLASS_DDN), c.dnis);
    // Ends the ringing call; a second Ring on a ringing line is refused.
    ASSERT_EQ(simboard::Hangup(1), "");
  }
}

TEST_F(Line, LoopCurrentDropEndsAFunctionThatAsksForIt) {
  ASSERT_EQ(simboard::Ring(1, {}), "");
  Answer();
  auto tpt = simtest::Tpt({{DX_LCOFF, 1}}, TF_LCOFF);
  // Filled when the asynchronous dx_getdig ends, so it must live until that event.
  DV_DIGIT digits;
  ASSERT_EQ(dx_getdig(h, tpt.data(), &digits, EV_ASYNC), 0);
  ASSERT_EQ(simboard::Hangup(1), "");
  ASSERT_TRUE(EventLog::Get().WaitFor(h, TDX_GETDIG));
  EXPECT_EQ(ATDX_TERMMSK(h), TM_LCOFF);
}

TEST_F(Line, ARingDuringTheOffHookSeizesTheLine) {
  // Glare: the channel goes off hook to call out while a call arrives. The
  // clock all but stops until the ring is in, whatever the host's load.
  simboard::SetTimeScale(1e-6);
  // Asynchronous, so the hook change is still under way, as CS_HOOK shows, when the ring comes in.
  ASSERT_EQ(dx_sethook(h, DX_OFFHOOK, EV_ASYNC), 0);
  EXPECT_EQ(ATDX_STATE(h), CS_HOOK);
  ASSERT_EQ(simboard::Ring(1, {"5550000", "", "", false, 0}), "");
  // Without the normal pace the hook change would not complete within the wait.
  simboard::SetTimeScale(scale);
  ASSERT_TRUE(EventLog::Get().WaitFor(h, TDX_SETHOOK));
  std::vector<uint16_t> statuses = EventLog::Get().Statuses(h);
  ASSERT_FALSE(statuses.empty());
  EXPECT_EQ(statuses.front(), DE_RINGS) << "the ring comes before the hook completion";
  EXPECT_EQ(simboard::Counts(1).answered, 1) << "the off-hook answered the caller";
  EXPECT_TRUE(ATDX_LINEST(h) & RLS_LCSENSE);
}

TEST_F(Line, TheScenarioDecidesHowPlacedCallsEnd) {
  struct Case {
    const char* outcome;
    long cpTerm;
    bool connected;
  } cases[] = {{"connect", CR_CNCT, true},    {"busy", CR_BUSY, false},      {"noanswer", CR_NOANS, false},
               {"fax", CR_FAXTONE, true},     {"intercept", CR_CEPT, false}, {"noringback", CR_NORB, false}};
  simboard::SetTimeScale(200);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outcome);
    // Otherwise the TDX_CALLP of the case before would end the wait below at once.
    EventLog::Get().Clear();
    ASSERT_EQ(simboard::AnswerNext(1, c.outcome), "");
    Answer();
    ASSERT_EQ(dx_dial(h, "5551234", nullptr, EV_ASYNC | DX_CALLP), 0);
    ASSERT_TRUE(EventLog::Get().WaitFor(h, TDX_CALLP));
    EXPECT_EQ(ATDX_CPTERM(h), c.cpTerm);
    // Compares the last seven characters only, as the line's record may hold more than this call's
    // number.
    EXPECT_EQ(simboard::Dialled(1).substr(simboard::Dialled(1).size() - 7), "5551234");
    ASSERT_EQ(dx_sethook(h, DX_ONHOOK, EV_SYNC), 0);
  }
  simboard::LineCounts counts = simboard::Counts(1);
  // One placed call per case: connect and fax count as connected, the other four as failed.
  EXPECT_EQ(counts.placed, 6);
  EXPECT_EQ(counts.connected, 2);
  EXPECT_EQ(counts.failed, 4);
  EXPECT_EQ(counts.completed, 2);
}

TEST_F(Line, WaitingForRingsAnswersAfterTheCount) {
  simboard::SetTimeScale(200);
  // dx_wtring blocks this thread, so the caller rings from another one.
  std::thread caller([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    simboard::Ring(1, {"5551111", "", "", false, 0});
  });
  EXPECT_EQ(dx_wtring(h, 2, DX_OFFHOOK, 60), 0);
  caller.join();
  EXPECT_EQ(ATDX_HOOKST(h), DX_OFFHOOK);
  EXPECT_EQ(simboard::Counts(1).answered, 1);
  EXPECT_EQ(dx_wtring(h, 1, DX_OFFHOOK, 1), -1) << "no second call comes";
  EXPECT_EQ(ATDV_LASTERR(h), EDX_TIMEOUT);
}

TEST_F(Line, RingsOnABusyLineAreRefused) {
  ASSERT_EQ(simboard::Ring(1, {}), "");
  EXPECT_EQ(simboard::Ring(1, {}), "line 1 is ringing");
  EXPECT_EQ(simboard::Hangup(2), "line 2 has no call to hang up (idle)");
  EXPECT_EQ(simboard::Ring(9, {}), "line 9 does not exist (the board has 4 lines)");
  EXPECT_EQ(simboard::Counts(1).offered, 1);
}

}  // namespace

// One engine carries up to 4,800 analog lines: two hundred boards of 24.
class Chassis : public simtest::BoardTest {};

TEST_F(Chassis, TwoHundredAnalogBoardsOpenTheirLastChannel) {
  std::string inventory = "[Simulator]\nControl=off\nTimeScale=20\n";
  for (int b = 1; b <= 200; ++b) inventory += "[Board" + std::to_string(b) + "]\nKind=analog\nChannels=24\n";
  Configure(inventory);
  int last = dx_open("dxxxB200C24", 0);
  ASSERT_GE(last, 0);
  dx_close(last);
  // A board number of 257 is refused, even on its own.
  EXPECT_NE(simboard::Configure("[Simulator]\nControl=off\n[Board257]\nKind=analog\n"), "");
}
