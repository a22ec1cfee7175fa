// The console phone's commands over a recording stand-in of the control,
// and its answers to the control's call-progress dialog.
#include <gtest/gtest.h>

#include "commands.h"
#include "console_cpa_host.h"
#include "console_phone.h"
#include "fake_phone_control.h"

namespace {

// Tests play both sides: Run feeds the phone a command line, calls to the phone's On... methods
// stand for the control's events, and control.calls shows what came out. The control is declared
// before the phone, so it is destroyed after it.
class ConsolePhoneTest : public testing::Test {
 protected:
  void SetUp() override { phone.Attach(&control); }
  CmdResult Run(const std::string& line) { return RunCommand(phone, line); }

  FakePhoneControl control;
  ConsolePhone phone;
};

TEST_F(ConsolePhoneTest, NothingReachesTheControlBeforeTheTrunkOpensTheLine) {
  for (const char* line : {"ring 5551234 800", "digits 42#", "hangup", "answer 3"})
    EXPECT_EQ(Run(line), CmdResult::Failed) << line;
  EXPECT_TRUE(control.calls.empty());
  // An unknown command gives the same result as a refused one, while "quit" works without a trunk.
  EXPECT_EQ(Run("rign 5551234 800"), CmdResult::Failed);
  EXPECT_EQ(Run("quit"), CmdResult::Quit);
}

TEST_F(ConsolePhoneTest, CommandsBecomeTheControlsCalls) {
  phone.OnAppStart();
  EXPECT_TRUE(phone.HasTrunk());
  EXPECT_EQ(phone.AppState(), 1);
  ASSERT_EQ(Run("ring 5551234 800 Alice"), CmdResult::Ok);
  // A dash stands for an empty text and a missing name is sent empty as well, so Alice from the
  // ring before does not stay in the control.
  ASSERT_EQ(Run("ring - -"), CmdResult::Ok);
  // Keys reach the control as character codes: 4 is 52, A is 65 and # is 35.
  ASSERT_EQ(Run("digits 4A#"), CmdResult::Ok);
  ASSERT_EQ(Run("answer 7"), CmdResult::Ok);
  ASSERT_EQ(Run("hangup"), CmdResult::Ok);
  EXPECT_EQ(control.calls,
            (std::vector<std::string>{"SetANI 5551234", "SetDNIS 800", "SetCallerName Alice", "Ring", "SetANI ",
                                      "SetDNIS ", "SetCallerName ", "Ring", "SendDigit 52", "SendDigit 65",
                                      "SendDigit 35", "SetCPARESULT 7", "SetCPAREASON 0", "Disconnect"}));
  phone.OnOffHook();
  phone.OnDigBufChanged("42#");
  EXPECT_EQ(Run("wait line 1"), CmdResult::Ok);
  EXPECT_EQ(Run("wait text 42#"), CmdResult::Ok);
  phone.OnOnHook();
  phone.OnAppStop();
  EXPECT_EQ(Run("wait line 0"), CmdResult::Ok);
  EXPECT_EQ(Run("wait app 0"), CmdResult::Ok);
}

// A short call answered and hung up while the console ran another command
// (a loaded host): both changes are there when the script waits for them.
TEST_F(ConsolePhoneTest, AWaitForTheLineSeesAnAnswerThatIsAlreadyOver) {
  phone.OnAppStart();
  phone.OnOnHook();
  ASSERT_EQ(Run("ring 5551234 800"), CmdResult::Ok);
  phone.OnOffHook();
  phone.OnOnHook();
  // The current state is already back to 0, so the wait for 1 below can succeed only from a
  // remembered change.
  EXPECT_EQ(phone.LineState(), 0);
  EXPECT_EQ(Run("wait line 1"), CmdResult::Ok);
  EXPECT_EQ(Run("wait line 0"), CmdResult::Ok);
}

TEST_F(ConsolePhoneTest, DialRequestsAreAnsweredThroughTheCallProgressDialog) {
  ConsoleCpaHost host(phone);
  phone.OnAppStart();
  phone.OnDoCPA();
  EXPECT_EQ(control.calls, std::vector<std::string>{"DoCPADialog"});
  // The control's dialog asks its host, which reports the number and answers.
  struct Case {
    int autoCpa;
    simback::CpaChoice choice;
  } cases[] = {
      {3, simback::CpaChoice::Connect},
      {7, simback::CpaChoice::NoConnect},
      {8, simback::CpaChoice::GlareConnectedInbound},
      {12, simback::CpaChoice::GlareInboundRinging},
      {9, simback::CpaChoice::Connect},
  };
  // The choice follows the number set by "cpa", not the initial choice passed in; 3 and 9 both end
  // in Connect.
  for (const Case& c : cases) {
    ASSERT_EQ(Run("cpa " + std::to_string(c.autoCpa)), CmdResult::Ok);
    EXPECT_EQ(host.Run({"5550100", simback::kCpaInitialChoice}), c.choice) << c.autoCpa;
  }
  // The first OnDoCPA only opened the dialog and added nothing here; the five host runs made the
  // count. With -1 no dialog opens and OnDoCPA itself counts the sixth request.
  EXPECT_EQ(phone.DialCount(), 5);
  ASSERT_EQ(Run("cpa -1"), CmdResult::Ok);
  control.calls.clear();
  phone.OnDoCPA();
  EXPECT_TRUE(control.calls.empty()) << "no answer without an automatic result";
  EXPECT_EQ(phone.DialCount(), 6);
  EXPECT_EQ(Run("wait dial 6"), CmdResult::Ok);
}

}  // namespace
