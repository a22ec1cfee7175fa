// Scripts of timed steps: a full board of callers against an answering
// application, and scripts that are refused whole.
#include <gtest/gtest.h>

#include "sim/board.h"
#include "tests/load_client.h"
#include "tests/sim_test_support.h"

namespace {

class Scenario : public simtest::BoardTest {};

TEST_F(Scenario, EveryOneOfTwoHundredFortyLinesCompletesItsScriptedCall) {
  constexpr int kLines = 240;
  // Twice real time: the clock does not wait for the application, so a
  // faster scale loses callers when the machine is busy.
  Configure(simtest::LoadInventory(kLines, 2));
  ASSERT_EQ(simboard::LineCount(), kLines);
  std::string prompt = simtest::Pattern(16000, 31);  // 2 s
  simtest::LoadClient client(prompt);
  ASSERT_EQ(client.Open(), "");
  ASSERT_EQ(simboard::RunScript(simtest::kLoadScript), "");
  EXPECT_TRUE(simtest::Eventually([&] { return client.Finished() == kLines; }, 180000))
      << client.Finished() << " calls finished; " << client.Failure();
  EXPECT_EQ(client.Failure(), "");
  int wrong = 0;
  for (int line = 1; line <= kLines; ++line) {
    SCOPED_TRACE("line " + std::to_string(line));
    simboard::LineCounts c = simboard::Counts(line);
    bool right = c.offered == 1 && c.answered == 1 && c.remoteHangups == 1 && c.completed == 1 &&
                 client.Digits(line) == simtest::kLoadDigits && simboard::Heard(line) == prompt;
    EXPECT_TRUE(right) << "offered " << c.offered << ", answered " << c.answered << ", hung up " << c.remoteHangups
                       << ", completed " << c.completed << ", digits '" << client.Digits(line) << "', heard "
                       << simboard::Heard(line).size() << " bytes";
    // One line's report is enough to see a fault common to all.
    if (!right && ++wrong == 3) break;
  }
}

TEST_F(Scenario, AScriptWithAFaultyStepSchedulesNothing) {
  struct Case {
    const char* script;
    const char* error;
  } cases[] = {
      {"0s ring 1\n2x hangup 1\n", "script line 2: '2x' is not a time (2s, 1500ms, +500ms)"},
      {"0s ring 1\n1s ring 5\n", "script line 2: line 5 is out of range (the board has lines 1 to 4)"},
      {"# callers\n0s ring 1\n+1s\n", "script line 3: no command after the time"},
      {"0s ring 1\n1s script\n", "script line 2: scripts do not nest"},
      {"# nothing but a comment\n", "the script has no steps"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(simboard::RunScript(c.script), c.error);
  }
  // Time passes; none of the refused scripts' first steps ran.
  int64_t from = simboard::Now();
  ASSERT_TRUE(simtest::Eventually([&] { return simboard::Now() >= from + 3000; }));
  EXPECT_EQ(simboard::Counts(1).offered, 0);
}

TEST_F(Scenario, StepsRunAtTheirTimesAndDigitsSurviveInScripts) {
  int h = dx_open("dxxxB1C2", 0);
  ASSERT_GE(h, 0);
  int64_t start = simboard::Now();
  ASSERT_EQ(simboard::RunScript("100ms ring 2 ani=555{line}\n+10s dtmf 2 #1\n+2s hangup 2\n"), "");
  ASSERT_TRUE(simtest::Eventually([&] { return ATDX_RINGCNT(h) >= 1; }));
  unsigned char ani[32] = {};
  ASSERT_EQ(dx_gtcallid(h, ani), 0);
  EXPECT_STREQ(reinterpret_cast<char*>(ani), "5552");
  ASSERT_EQ(dx_sethook(h, DX_OFFHOOK, EV_SYNC), 0);
  ASSERT_TRUE(simtest::Eventually([&] { return ATDX_BUFDIGS(h) == 2; }));
  EXPECT_GE(simboard::Now(), start + 10100) << "the digits came before their step";
  DV_DIGIT digits;
  auto tpt = simtest::Tpt({{DX_MAXDTMF, 2}});
  ASSERT_EQ(dx_getdig(h, tpt.data(), &digits, EV_SYNC), 2);
  EXPECT_STREQ(digits.dg_value, "#1");
  ASSERT_TRUE(simtest::Eventually([] { return simboard::Counts(2).remoteHangups == 1; }));
  EXPECT_GE(simboard::Now(), start + 12100);
  dx_close(h);
}

}  // namespace
