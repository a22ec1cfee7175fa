// The call generator: callers against the load test's answering client, a
// caller nobody answers, and the commands that start and report it.
#include <gtest/gtest.h>

#include "sim/board.h"
#include "sim/calls_scenario.h"
#include "tests/load_client.h"
#include "tests/sim_test_support.h"

namespace {

// Each test hands a CallPlan or a text command to the board's call generator, which then works on
// its own while the test polls CallsReport() through Eventually(). What the generator claims is
// checked against a second view: the board's per-line Counts() and, where one is running, the
// answering client's own tally. The generator belongs to the board and not to a test, so TearDown
// stops it before the base class takes the board down.
class Calls : public simtest::BoardTest {
 protected:
  void TearDown() override {
    simboard::StopCalls();
    BoardTest::TearDown();
  }
};

bool Over() { return !simboard::CallsReport().running; }

TEST_F(Calls, CallersGetTheirCallsAnsweredOneAfterAnotherWithTheirKeysAndTimings) {
  simtest::LoadClient client(simtest::Pattern(8000, 7));  // 1 s of prompt
  ASSERT_EQ(client.Open(), "");
  simboard::CallPlan plan;
  plan.lines = {1, 2, 3, 4};
  plan.count = 12;
  plan.keys = {"1234", "5678"};
  plan.gapMs = 20;
  plan.hangupMs = 300;  // the client waits for the caller to hang up
  ASSERT_EQ(simboard::StartCalls(plan), "");
  ASSERT_TRUE(simtest::Eventually(Over, 60000)) << simboard::CallsReportText(simboard::CallsReport());
  EXPECT_EQ(client.Failure(), "");

  simboard::CallReport r = simboard::CallsReport();
  EXPECT_EQ(r.placed, 12);
  EXPECT_EQ(r.answered, 12);
  EXPECT_EQ(r.completed, 12);
  EXPECT_EQ(r.callerHangups, 12);
  EXPECT_EQ(r.abandoned, 0);
  // The generator is done at the callers' last hang-up; the client sees it
  // a moment later.
  EXPECT_TRUE(simtest::Eventually([&] { return client.Finished() == 12; }, 10000)) << client.Finished();
  // The plan does not say which line gets which call or key string, so only the sum over the lines
  // is fixed and either string is accepted on each line.
  long offered = 0;
  for (int line = 1; line <= 4; ++line) {
    offered += simboard::Counts(line).offered;
    EXPECT_TRUE(client.Digits(line) == "1234" || client.Digits(line) == "5678") << line << ": " << client.Digits(line);
  }
  EXPECT_EQ(offered, 12);
  // Each call: answer to play, play to digits, hang-up to on hook.
  EXPECT_EQ(r.resumeSamples, 36);
  EXPECT_GT(r.promptP50Ms, 0);
  EXPECT_GE(r.promptP99Ms, r.promptP50Ms);
  EXPECT_GE(r.resumeP99Ms, r.resumeP50Ms);
  EXPECT_GT(r.elapsedS, 0);
  EXPECT_GT(r.simulatedS, r.elapsedS) << "the board runs faster than real time";
  // The rate is per real second, not board second: 12 calls in 3 s of real time give 4.
  EXPECT_NEAR(r.callsPerS, 12 / r.elapsedS, 1e-6);
}

TEST_F(Calls, ALineRingsOnceItsChannelIsOpenAndAnUnansweredCallerRingsAgain) {
  simboard::CallPlan plan;
  plan.lines = {2};
  plan.count = 1;
  plan.abandonMs = 500;
  plan.gapMs = 10;
  ASSERT_EQ(simboard::StartCalls(plan), "");
  int64_t from = simboard::Now();
  // With 500 ms to abandon and a 10 ms gap, a wait of 2000 on the board's clock leaves room for
  // about three rings, so a count of 0 is no accident of timing.
  ASSERT_TRUE(simtest::Eventually([&] { return simboard::Now() >= from + 2000; }));
  EXPECT_EQ(simboard::Counts(2).offered, 0) << "no application holds the channel";

  int h = dx_open("dxxxB1C2", 0);
  ASSERT_GE(h, 0);
  // The plan's count is of answered calls. An abandoned ring does not use it up, which is why
  // count = 1 still leads to a second ring and the generator keeps running.
  ASSERT_TRUE(simtest::Eventually([] { return simboard::CallsReport().abandoned >= 2; }));
  simboard::CallReport r = simboard::CallsReport();
  EXPECT_TRUE(r.running) << "nobody answered yet";
  EXPECT_EQ(r.answered, 0);
  EXPECT_GE(r.placed, 2);
  EXPECT_GE(simboard::Counts(2).abandoned, 2);

  simboard::StopCalls();
  EXPECT_FALSE(simboard::CallsReport().running);
  // Read after the stop, so that a ring placed just before it is already counted.
  long placed = simboard::CallsReport().placed;
  from = simboard::Now();
  ASSERT_TRUE(simtest::Eventually([&] { return simboard::Now() >= from + 1000; }));
  EXPECT_EQ(simboard::CallsReport().placed, placed) << "a stopped generator rang again";
  EXPECT_EQ(simboard::Counts(2).offered, simboard::Counts(2).abandoned) << "the last ring rang off";
  // The channel stays open until here; closed earlier, it would itself keep the line from ringing
  // and hide a generator that had not stopped.
  dx_close(h);
}

TEST_F(Calls, TheControlCommandsCheckWhatTheyAreGiven) {
  struct Case {
    const char* command;
    const char* reply;
  } cases[] = {
      {"calls 1-4", "error: give the calls to answer (count=) or how long to call (for=)"},
      {"calls 1 count=x", "error: count= needs a number"},
      {"calls 1 count=1 gap=soon", "error: gap= needs a time (2s, 1500ms)"},
      {"calls 1 count=1 keys=12,3x", "error: '3x' holds a character that is not a DTMF digit"},
      {"calls 1 count=1 abandon=0", "error: abandon= must be longer than 0"},
      {"calls 9 count=1", "error: line 9 is out of range (the board has lines 1 to 4)"},
      {"calls 1 count=1 colour=red", "error: 'colour' is not an argument of calls"},
      {"calls-stop", "ok"},
  };
  for (const Case& c : cases) EXPECT_EQ(simboard::Execute(c.command), c.reply) << c.command;
  EXPECT_EQ(simboard::Execute("calls all for=1s gap=10ms"), "ok");
  // Searching backwards from position 0 can match only at the start, so this compares the prefix
  // and ignores the figures that follow.
  EXPECT_EQ(simboard::Execute("calls-report").rfind("ok running=1 placed=0 ", 0), 0u);
  ASSERT_TRUE(simtest::Eventually(Over));
  EXPECT_EQ(simboard::Execute("calls-report").rfind("ok running=0 placed=0 ", 0), 0u)
      << "no channel was open: nothing rang";
}

}  // namespace
