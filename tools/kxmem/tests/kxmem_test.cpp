// kxmem: the memory figures of a program, the command line, and program
// files it cannot read.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "kx/kxfile.h"
#include "testing/tool_run.h"

namespace {

namespace fs = std::filesystem;
using qeltest::RunTool;

// Builds its program directly through CKxFile instead of compiling one, so each figure in the
// report follows from a number set here.
class KxMem : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = qeltest::FreshDir("kxmem");
    CKxFile kx;
    // A failed ASSERT in SetUp keeps the test body from running, so no test works on a half-made
    // program.
    ASSERT_TRUE(kx.Create((dir_ / "prog.kx").string()));
    // The variable kx does not hide the namespace: a name before :: is looked up only among
    // namespaces, types and templates.
    kx::KxHeader h;
    h.stackDepth = 64;
    h.stackStringSize = 1000;
    h.dataSize = 500;
    h.longestString = 127;
    ASSERT_TRUE(kx.SetHeaderFields(h));
    // Ten variables and two arrays, added one by one, give the counts that the report shows.
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(kx.AddVar(10));
    ASSERT_TRUE(kx.AddArray(5, 1, 10));
    ASSERT_TRUE(kx.AddArray(5, 0, 9));
    // Two one-byte instructions, hence the code size of 2.
    const std::uint8_t code[] = {35, 51};  // stop, endfile
    ASSERT_TRUE(kx.AppendCodeBlock(code, sizeof code));
    // The file must be closed before a tool in another process reads it.
    ASSERT_TRUE(kx.Close()) << kx.GetLastErrorText();
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
};

TEST_F(KxMem, ReportsTheLoadedSizes) {
  auto r = RunTool("kxmem", {"prog.kx"}, dir_);
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.err, "KXMEM\n\n");
  std::string rule;
  // Repeats the tool's inner width of 40, so a wider box has to be changed in both places.
  for (int i = 0; i < 40; ++i) rule += "─";
  // Data is the 500 bytes from the header plus 48 for twelve variables and arrays, which shows
  // that adding them left the header's own figure alone.
  EXPECT_EQ(r.out, "┌" + rule + "┐\n"
                   "│ File                     PROG.KX       │\n"
                   "├" + rule + "┤\n"
                   "│ Number of vars                10       │\n"
                   "│ Number of arrays               2       │\n"
                   "│ Stack depth                   64       │\n"
                   "│ Stack storage               1000 bytes │\n"
                   "├" + rule + "┤\n"
                   "│ Code size  Y EMS /prog         2 bytes │\n"
                   "│ Data size  Y EMS /task       548 bytes │\n"
                   "│ Stack size N EMS /task      1768 bytes │\n"
                   "│ Table size N EMS /prog        30 bytes │\n"
                   "└" + rule + "┘\n");
}

TEST_F(KxMem, CommandLineAndUnreadablePrograms) {
  // All of these end with status 1. Usage and length errors go to stderr, but a failed open
  // reports on stdout. The long name has 257 characters, one over the limit.
  const struct { std::vector<std::string> args; const char* out; const char* err; } cases[] = {
      {{}, "", "KXMEM\n\nUsage: KXMEM file\n"},
      {{"a", "b"}, "", "KXMEM\n\nUsage: KXMEM file\n"},
      {{std::string(257, 'a')}, "", "KXMEM\n\nFile name too long\n"},
      {{"none"}, "Open: Cannot open file\n", "KXMEM\n\n"},
  };
  for (const auto& c : cases) {
    auto r = RunTool("kxmem", c.args, dir_);
    EXPECT_EQ(r.code, 1) << c.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
  // The added extension is in capitals and the file's is not, so this passes only if the name is
  // matched without regard to case.
  EXPECT_EQ(RunTool("kxmem", {"prog"}, dir_).code, 0) << "prog.KX finds prog.kx";
}

TEST_F(KxMem, DamagedProgramsEndWithAnExitNotACrash) {
  const std::string image = qeltest::ReadFile(dir_ / "prog.kx");
  // The fixed seed repeats the same damage in each run.
  std::mt19937 rng(4041);
  for (int i = 0; i < 20; ++i) {
    qeltest::WriteFile(dir_ / "bad.kx", qeltest::Damage(image, rng));
    auto r = RunTool("kxmem", {"bad.kx"}, dir_);
    ASSERT_FALSE(qeltest::Crashed(r)) << i << r.err;
    // Nothing is printed on stdout before the open, so its message must stand at the very start.
    EXPECT_TRUE(r.code == 0 || (r.code == 1 && r.out.rfind("Open: ", 0) == 0)) << i << r.out;
  }
}

}  // namespace
