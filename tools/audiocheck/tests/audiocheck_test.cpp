// audiocheck on the simulated board: the format test, the detailed test with
// its key presses, and a machine without voice boards.
#include <gtest/gtest.h>

#include "testing/tool_run.h"

namespace {

namespace fs = std::filesystem;
using qeltest::RunTool;
using qeltest::ToolRun;
using qeltest::WriteFile;

// The expected names, in the order of the tool's own format table, because the first test compares
// the whole output. A format added, renamed or moved there must be changed here too.
const char* const kFormats[] = {
    "ADPCM\t8Khz Samples/Second\t4 Bits/Sample", "ADPCM\t6Khz Samples/Second\t4 Bits/Sample",
    "PCM\t11Khz Samples/Second\t8 Bits/Sample",  "PCM\t8Khz Samples/Second\t8 Bits/Sample",
    "PCM\t6Khz Samples/Second\t8 Bits/Sample",   "VOX\t11Khz Samples/Second\tA Law",
    "VOX\t8Khz Samples/Second\tA Law",           "VOX\t6Khz Samples/Second\tA Law",
    "VOX\t11Khz Samples/Second\tMu Law",         "VOX\t8Khz Samples/Second\tMu Law",
    "VOX\t6Khz Samples/Second\tMu Law"};

// Gives each test its own directory with the Windows and run directories the tool is pointed at,
// and removes it afterwards.
class AudioCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    dir_ = qeltest::FreshDir("audiocheck-" + name);
    fs::create_directories(dir_ / "win");
    fs::create_directories(dir_ / "run");
    fs::permissions(dir_ / "run", fs::perms::owner_all);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // The keys go through a file that becomes the tool's standard input, so reading past the last
  // key gives the end of input. 'board' is the path passed in QEL_SIMBOARD; when empty, the
  // variable is not added. The two-minute limit leaves room for sounds played in real time.
  ToolRun Run(const std::vector<std::string>& args, const std::string& keys = "",
                 const std::string& board = "") {
    std::vector<std::string> env{"QEL_WINDIR=" + (dir_ / "win").string(), "QEL_RUNDIR=" + (dir_ / "run").string()};
    if (!board.empty()) env.push_back("QEL_SIMBOARD=" + board);
    WriteFile(dir_ / "keys", keys);
    return RunTool("audiocheck", args, dir_, {.env = env, .timeoutMs = 120000, .input = dir_ / "keys"});
  }
  fs::path dir_;
};

// Without the "d" argument the tool never prompts, so no keys are needed and the output can be
// compared as a whole.
TEST_F(AudioCheck, EveryFormatOfTheSimulatedBoard) {
  ToolRun r = Run({});
  ASSERT_EQ(r.code, 0) << r.err;
  std::string expected = "Beginning Test\n1 voice board(s) detected.\n\nTesting board dxxxB1\n"
                         "Outputting sound on device dxxxB1C1\n";
  for (const char* f : kFormats) expected += std::string("Board supports ") + f + "\n";
  EXPECT_EQ(r.out, expected + "\nTest Complete\n");
}

TEST_F(AudioCheck, DetailedTestOffersEachSound) {
  // One sound is played (three seconds at the board's pace), the rest skipped.
  ToolRun r = Run({"d"}, "pnnnnnnnnnnn");
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string prompt = "Hit 'p' to play the test sound, any other key to test the next format: ";
  // After the prompt come the echoed key, its line end and the blank line that closes the offer.
  // The same shape is expected whether the sound was played or skipped.
  EXPECT_TRUE(r.out.find(std::string("Board supports ") + kFormats[0] + "\n" + prompt + "p\n\n") !=
              std::string::npos)
      << r.out;
  EXPECT_TRUE(r.out.find(std::string("Board supports ") + kFormats[1] + "\n" + prompt + "n\n\n") !=
              std::string::npos)
      << r.out;
  // The word appears only in the message for a failed dx_sethook, so its absence shows that the
  // line was taken off hook.
  EXPECT_EQ(r.out.find("offhook"), std::string::npos) << r.out;
  EXPECT_TRUE(r.out.ends_with("\nTest Complete\n"));
}

// The test never creates none.ini, so the tool is pointed at a board file that does not exist. It
// must report the problem, still print its last line and end with 0.
TEST_F(AudioCheck, NoVoiceBoards) {
  ToolRun r = Run({}, "", (dir_ / "none.ini").string());
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "Beginning Test\nError trying to determine the number of voice boards\nTests were not run.\n"
                   "\nTest Complete\n");
}

// The usage is printed before the boards are counted, so "Beginning Test" must not appear.
TEST_F(AudioCheck, OtherArgumentPrintsUsage) {
  ToolRun r = Run({"x"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "Usage:audiocheck [d]\n\td - perform detailed test\n");
}

}  // namespace
