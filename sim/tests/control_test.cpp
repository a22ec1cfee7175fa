// The control commands: bad input is answered with its reason and changes
// nothing, over the C++ interface and over the socket; the socket answers
// its own user only.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "sim/board.h"
#include "tests/sim_test_support.h"

namespace {

namespace fs = std::filesystem;

// The board's state as the status reports it, without the clock.
std::string State() {
  std::string s = simboard::Status();
  return s.substr(0, s.find(" time="));
}

class Control : public simtest::BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    ASSERT_EQ(simboard::StartControl(simtest::ControlName()), "");
    ASSERT_EQ(simboard::Ring(1, {"5551234", "", "", false, 0}), "");
  }
  void TearDown() override {
    simboard::StopControl();
    BoardTest::TearDown();
  }
};

TEST_F(Control, BadCommandsAreAnsweredWithTheirReasonAndChangeNothing) {
  struct Case {
    const char* command;
    const char* reply;
  } cases[] = {
      {"frobnicate 1", "error: unknown command 'frobnicate'; commands: ring <lines>"},
      {"", "error: empty command"},
      {"ring", "error: ring needs a line number"},
      {"ring 99", "error: line 99 is out of range (the board has lines 1 to 4)"},
      {"ring 0", "error: line 0 is out of range (the board has lines 1 to 4)"},
      {"ring 2-9", "error: line 2-9 is out of range (the board has lines 1 to 4)"},
      {"ring 2,99", "error: line 99 is out of range (the board has lines 1 to 4)"},
      {"ring one", "error: 'one' is not a line number, range or list"},
      {"ring 2 abandon=soon", "error: abandon= needs a time"},
      {"ring 2 colour=red", "error: 'colour' is not an argument of ring"},
      {"ring 2 name=\"Ann", "error: a quote is not closed"},
      {"ring 2 frame=long", "error: frame= is sdmf or mdmf"},
      {"dtmf 2 12Z", "error: '12Z' holds a character that is not a DTMF digit"},
      {"dtmf 2", "error: dtmf takes 1 word(s) after the lines, not 0"},
      {"tone 2 5000", "error: '5000' is not a frequency (or two joined by +) below 4000 Hz"},
      {"answer-next 2 maybe", "error: unknown outcome 'maybe' (connect, busy, noanswer, noringback, intercept, nodialtone, fax, machine)"},
      {"source 2 tone:abc", "error: tone:<hz>[+<hz>]:<ms> needs frequencies below 4000 Hz and a length"},
      {"source 2 file:/nonexistent.vox@mulaw/8000", "error: /nonexistent.vox cannot be read"},
      {"scale 0", "error: scale needs a factor from 0.01 to 100000"},
      {"status now", "error: status takes 0 word(s) after its name, not 1"},
      {"ring 1", "error: line 1 is ringing"},
      {"hangup 3", "error: line 3 has no call to hang up (idle)"},
      {"station msiB1C1 jump", "error: 'jump' is not offhook, onhook, flash or state"},
      {"station msiB1C1", "error: station takes 2 word(s) after its name, not 1"},
      {"station msiB1C1 offhook", "error: no station msiB1C1"},
      {"station msiB1C1 state", "error: no station msiB1C1"},
  };
  std::string before = State();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    std::string reply = simboard::Execute(c.command);
    EXPECT_EQ(reply.substr(0, std::string(c.reply).size()), c.reply);
    EXPECT_EQ(State(), before);
  }
  for (int line : {2, 3}) EXPECT_EQ(simboard::Counts(line).offered, 0);
  // A command for several lines is done on each line that can take it.
  EXPECT_EQ(simboard::Execute("ring 1-3"), "error: line 1 is ringing (done on lines 2,3)");
  EXPECT_EQ(simboard::Counts(3).offered, 1);
}

TEST_F(Control, SimctlReportsRefusalsOnItsExitStatus) {
  struct Case {
    std::vector<std::string> args;
    int exit;
    const char* output;
  } cases[] = {
      {{"ring", "9"}, 1, "error: line 9 is out of range (the board has lines 1 to 4)\n"},
      {{"frobnicate"}, 1, "error: unknown command 'frobnicate'"},
      {{"script"}, 1, "simctl: script takes one file\n"},
      {{"script", "/nonexistent/steps"}, 1, "simctl: /nonexistent/steps cannot be read\n"},
      {{"ring", "2", "ani=5550002"}, 0, "ok\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    std::string out;
    EXPECT_EQ(simtest::RunSimctl(c.args, &out), c.exit);
    EXPECT_EQ(out.substr(0, std::string(c.output).size()), c.output);
  }
  EXPECT_EQ(simboard::Counts(2).offered, 1) << "only the good command rang";
  EXPECT_EQ(simboard::Counts(1).offered, 1);
  std::string out;
  simboard::StopControl();
  EXPECT_EQ(simtest::RunSimctl({"status"}, &out), 2);
  EXPECT_NE(out.find("no simulated board answers as"), std::string::npos) << out;
}

using Stations = simtest::BoardTest;

// The telephones on MSI stations go off hook, flash and hang up by command;
// the state shows the hook and the battery, and a refusal gives its reason.
TEST_F(Stations, TelephonesFollowTheCommands) {
  Configure("[Board1]\nKind=msi\nChannels=2\n");
  struct Case {
    const char* command;
    const char* reply;
  } cases[] = {
      {"station msiB1C2 state", "ok offhook=0 ringing=0 battery=1"},
      {"station msiB1C2 flash", "error: a station on hook cannot flash"},
      {"station msiB1C2 offhook", "ok"},
      {"station msiB1C2 offhook", "error: the station is off hook already"},
      {"station msiB1C2 flash", "ok"},
      {"station msiB1C2 state", "ok offhook=1 ringing=0 battery=1"},
      {"station msiB1C1 state", "ok offhook=0 ringing=0 battery=1"},
      {"station msiB1C2 onhook", "ok"},
      {"station msiB1C2 state", "ok offhook=0 ringing=0 battery=1"},
      {"station msiB1C3 offhook", "error: no station msiB1C3"},
  };
  for (const Case& c : cases) EXPECT_EQ(simboard::Execute(c.command), c.reply) << c.command;
}

// Another user is kept out: its simctl refuses a runtime folder that is not
// its own, whatever the modes of the folder and the socket.
// simctl and the libraries of the build it loads, copied to a folder user
// 65534 can read: a checkout in a private folder (mode 0700, as mktemp -d
// makes) is out of that user's reach.
class ReachableSimctl {
 public:
  ReachableSimctl() {
    char tmpl[] = "/tmp/qel-simctl-XXXXXX";
    if (!mkdtemp(tmpl)) return;
    dir_ = tmpl;
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    fs::path simctl = std::getenv("QEL_SIMCTL");
    std::string build = std::getenv("QEL_BUILD_DIR");
    std::string command = "ldd " + simctl.string();
    FILE* ldd = popen(command.c_str(), "r");
    char line[1024];
    while (ldd && fgets(line, sizeof line, ldd)) {
      std::string text = line;
      size_t arrow = text.find("=> ");
      if (arrow == std::string::npos) continue;
      std::string lib = text.substr(arrow + 3, text.find(" (", arrow) - arrow - 3);
      if (lib.rfind(build, 0) == 0) Copy(lib);
    }
    if (ldd) pclose(ldd);
    program_ = Copy(simctl);
  }
  ~ReachableSimctl() {
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  // The command that runs the copy as user 65534, or empty.
  std::vector<std::string> AsNobody() const {
    if (program_.empty()) return {};
    return {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "env",
            "LD_LIBRARY_PATH=" + dir_.string(), program_.string()};
  }

 private:
  fs::path Copy(const fs::path& from) {
    fs::path to = dir_ / from.filename();
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec) return {};
    fs::permissions(to, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
    return to;
  }
  fs::path dir_;
  fs::path program_;
};

// Whether user 65534 can pass through every folder down to 'dir'.
bool OthersReach(const fs::path& dir) {
  for (fs::path p = dir.parent_path(); !p.empty(); p = p.parent_path()) {
    if ((fs::status(p).permissions() & fs::perms::others_exec) == fs::perms::none) return false;
    if (p == p.root_path()) break;
  }
  return true;
}

TEST_F(Control, AClientOfAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run simctl as another user";
  ReachableSimctl copy;
  std::vector<std::string> asNobody = copy.AsNobody();
  ASSERT_FALSE(asNobody.empty()) << "simctl could not be copied to a folder user 65534 can read";
  fs::path run = std::getenv("QEL_RUNDIR");
  fs::path socket = run / "pipe" / simtest::ControlName();
  ASSERT_TRUE(fs::exists(socket));
  // Under a private checkout the other user cannot even reach the runtime
  // folder; it is refused all the same.
  const char* refusal = OthersReach(run) ? "not to user 65534; nothing is placed in it"
                                         : "cannot be created: Permission denied; nothing is placed in it";
  for (bool openModes : {false, true}) {
    SCOPED_TRACE(openModes ? "folder and socket opened to all" : "private folder");
    auto folders = fs::perms::owner_all | (openModes ? fs::perms::others_exec | fs::perms::group_exec : fs::perms::none);
    fs::permissions(run, folders);
    fs::permissions(run / "pipe", folders);
    fs::permissions(socket, openModes ? fs::perms::all : fs::perms::owner_read | fs::perms::owner_write);
    std::string out;
    int exit = simtest::RunSimctl({"ring", "2", "ani=5550002"}, &out, asNobody, /*withProgram=*/false);
    fs::permissions(run, fs::perms::owner_all);
    fs::permissions(run / "pipe", fs::perms::owner_all);
    fs::permissions(socket, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_NE(exit, -1) << "setpriv could not be started";
    EXPECT_EQ(exit, 2) << out;
    EXPECT_NE(out.find(refusal), std::string::npos) << out;
    EXPECT_EQ(simboard::Counts(2).offered, 0);
  }
  std::string out;
  EXPECT_EQ(simtest::RunSimctl({"status"}, &out), 0) << "the board still answers its own user: " << out;
}

}  // namespace
