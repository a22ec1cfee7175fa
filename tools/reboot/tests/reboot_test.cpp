// The reboot request through a watched seam: nothing here reboots.
#include <gtest/gtest.h>

#include <sstream>

#include "reboot_request.h"
#include "testing/tool_run.h"

namespace {

// Stands in for the system: it answers as the test sets it and records every command, so a test
// can check both whether a reboot was requested and which one.
class WatchedPower : public reboot::SystemPower {
 public:
  bool privileged = true;
  int result = 0;
  std::vector<std::vector<std::string>> calls;
  bool may_reboot() override { return privileged; }
  int request(const std::vector<std::string>& argv) override {
    calls.push_back(argv);
    return result;
  }
};

TEST(Reboot, AsksOnlyWithPrivilegeAndConfirmation) {
  const std::vector<std::string> soft = reboot::reboot_command(false), hard = reboot::reboot_command(true);
  EXPECT_EQ(soft, (std::vector<std::string>{"systemctl", "reboot"}));
  EXPECT_EQ(hard, (std::vector<std::string>{"systemctl", "reboot", "--force"}));
  // Each row gives the arguments, the privilege, the typed answer and the value request returns,
  // then the expected exit status and commands. An empty answer stands for the end of input and
  // must refuse. In the last row request is called once and returns 5, which run turns into exit
  // status 1.
  struct Case {
    std::vector<std::string> args;
    bool privileged;
    std::string answer;
    int result, code;
    std::vector<std::vector<std::string>> calls;
  } cases[] = {
      {{}, true, "y\n", 0, 1, {}},
      {{"-x"}, true, "y\n", 0, 1, {}},
      {{"-Y", "-N"}, true, "y\n", 0, 1, {}},
      {{"-Y"}, false, "y\n", 0, 1, {}},
      {{"-Y"}, true, "n\n", 0, 1, {}},
      {{"-N"}, true, "", 0, 1, {}},
      {{"-y"}, true, "y\n", 0, 0, {hard}},
      {{"-Y"}, true, "yes\n", 0, 0, {hard}},
      {{"-N"}, true, "Y\n", 0, 0, {soft}},
      {{"", "-n"}, true, "y\n", 0, 0, {soft}},
      {{"-N"}, true, "y\n", 5, 1, {soft}},
  };
  for (const Case& c : cases) {
    // A new object for each case, so calls holds the commands of that case alone.
    WatchedPower power;
    power.privileged = c.privileged;
    power.result = c.result;
    std::istringstream in(c.answer);
    EXPECT_EQ(reboot::run(c.args, in, power), c.code) << c.args.size() << c.answer;
    EXPECT_EQ(power.calls, c.calls) << c.args.size() << c.answer;
  }
}

// The program itself: the usage, and a refusal at the confirmation (or at
// the privilege, for a user without it).
TEST(Reboot, ProgramRefusesWithoutConfirmation) {
  std::string dir = qeltest::FreshDir("reboot_program");
  auto r = qeltest::RunTool("reboot", {}, dir);
  EXPECT_EQ(r.code, 1);
  // Searched as one piece, so the usage must follow the banner directly on standard error.
  EXPECT_NE(r.err.find("REBOOTW\n\nUse:\n\nREBOOT -<force>\n"), std::string::npos) << r.err;
  qeltest::WriteFile(dir + "/answer", "n\n");
  // The file answers "n", so the program stops before the request even for a user who has the
  // privilege.
  r = qeltest::RunTool("reboot", {"-N"}, dir, {.input = dir + "/answer"});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.out.find("Reboot cancelled") != std::string::npos || r.out.find("SetPrivilege failed") != std::string::npos)
      << r.out;
}

}  // namespace
