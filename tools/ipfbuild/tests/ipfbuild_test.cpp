// ipfbuild: list syntax, directory and header, the table, and its failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ipf_image.h"
#include "testing/tool_run.h"

namespace {

namespace fs = std::filesystem;
using qeltest::RunTool;
using qeltest::WriteFile;

// Fixture whose folder holds three prompt files of 300, 70 and 0 bytes. The two filled ones use
// different byte values, so audio stored under the wrong slot would show.
class IpfBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = qeltest::FreshDir("ipfbuild");
    WriteFile(dir_ / "one.vox", std::string(300, '\x11'));
    WriteFile(dir_ / "two.vox", std::string(70, '\x22'));
    WriteFile(dir_ / "empty.vox", "");
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Writes the list as p.lst and puts the two file names ahead of args, so callers pass just the
  // optional count and rate. The list stays on disk for a later RunTool call.
  qeltest::ToolRun Build(const std::string& list, std::vector<std::string> args = {}) {
    WriteFile(dir_ / "p.lst", list);
    args.insert(args.begin(), {"p.lst", "p.ipf"});
    return RunTool("ipfbuild", args, dir_);
  }
  // Reads p.ipf afresh on each call, so it shows the result of the latest build.
  IpfImage Image() { return ReadIpf((dir_ / "p.ipf").string()); }

  fs::path dir_;
};

TEST_F(IpfBuild, StoresEachListedFileWithItsComment) {
  // The folder "sub" does not exist, so the second path cannot be opened. The run must then leave
  // no p.ipf behind, although the first file was good.
  auto r = Build("# prompts\n\n  one.vox first one\nsub/../two.vox\n\tempty.vox   three\n", {"10", "-s8000"});
  ASSERT_EQ(r.code, 1) << "a path through a missing folder does not open";
  EXPECT_NE(r.err.find("ERROR: Cannot open prompt file 'sub/../two.vox'\n\nIPFBUILD aborted.\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir_ / "p.ipf"));

  r = Build("# prompts\n\n  one.vox first one\n./two.vox\n\tempty.vox   three\n", {"10", "-s8000"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "IPFBUILD v5.0\n\n");
  // The directory takes 24 + 10 * 12 = 144 bytes, where the first prompt starts. Each prompt is
  // followed by its comment and a zero byte: 144 + 300 + 10 = 454, then 454 + 70 + 1 = 525.
  EXPECT_EQ(r.out,
            "\nPrompt    File    Size     File           Comment\nnumber    offset  bytes\n\n"
            "[0001]       144    300    one.vox                    first one\n"
            "[0002]       454     70    two.vox                    \n"
            "[0003]       525      0    empty.vox                    three\n");
  IpfImage im = Image();
  ASSERT_TRUE(im.ok);
  EXPECT_EQ(im.header.maxPrompts, 10);
  EXPECT_EQ(im.header.usedPrompts, 3);
  EXPECT_EQ(im.header.samplingRate, 8000);
  // Counts audio alone, 300 + 70 + 0, without directory or comments.
  EXPECT_EQ(im.header.bytesUsed, 370);
  EXPECT_EQ(im.audio[0], std::string(300, '\x11'));
  EXPECT_EQ(im.audio[1], std::string(70, '\x22'));
  EXPECT_EQ(im.slots[2].size, 0);
  EXPECT_NE(im.slots[2].offset, 0) << "an empty prompt keeps its place";
  // One blank after the file name is taken as the separator, so three blanks before "three" leave
  // two in the stored comment.
  EXPECT_EQ(im.comments, (std::vector<std::string>{"first one", "", "  three", "", "", "", "", "", "", ""}));
  EXPECT_NE(im.slots[1].commentOffset, 0) << "every prompt owns a comment";
  // The OR of the three fields is zero only when each of them is zero.
  for (int k = 3; k < 10; ++k) EXPECT_EQ(im.slots[std::size_t(k)].offset | im.slots[std::size_t(k)].size | im.slots[std::size_t(k)].commentOffset, 0);
  // The last comment starts at 525 and takes seven characters and a zero byte, which gives 533.
  EXPECT_EQ(fs::file_size(dir_ / "p.ipf"), 533u);
}

TEST_F(IpfBuild, LineEndsAndLimits) {
  ASSERT_EQ(Build("one.vox a\r\ntwo.vox b\r\n").code, 0);
  const std::string crlf = qeltest::ReadFile(dir_ / "p.ipf");
  // Each variant must give the same bytes as the CR LF list. Ctrl-Z ends a line here, not the
  // list, and the last line may lack a line end.
  const struct { const char* name; std::string list; } same[] = {
      {"LF", "one.vox a\ntwo.vox b\n"},
      {"CR", "one.vox a\rxtwo.vox b"},  // the character after a CR goes with it
      {"Ctrl-Z", "one.vox a\x1atwo.vox b"},
  };
  for (const auto& c : same) {
    ASSERT_EQ(Build(c.list).code, 0) << c.name;
    EXPECT_EQ(qeltest::ReadFile(dir_ / "p.ipf"), crlf) << c.name;
  }
  ASSERT_EQ(Build("one.vox " + std::string(300, 'c') + "\n").code, 0);
  // The line is cut to 255 characters, of which "one.vox " takes 8, so 247 are left for the
  // comment.
  EXPECT_EQ(Image().comments[0], std::string(255 - 8, 'c'));

  auto r = Build("# nothing\n\n   \n");
  ASSERT_EQ(r.code, 0);
  // A list with no prompts still builds: the file is the bare 24-byte header, with the default
  // rate of 6053.
  EXPECT_EQ(fs::file_size(dir_ / "p.ipf"), 24u);
  EXPECT_EQ(Image().header.maxPrompts, 0);
  EXPECT_EQ(Image().header.samplingRate, 6053);
}

TEST_F(IpfBuild, FailuresAndUsage) {
  const std::string usage = "IPFBUILD v5.0\n\nUsage: IPFBUILD listfile IPFile [n] [-s<sample rate>]\n";
  const std::vector<std::vector<std::string>> bad = {
      {}, {"p.lst"}, {"p.lst", "p.ipf", "-s0"}, {"p.lst", "p.ipf", "3", "-x9"}, {"p.lst", "p.ipf", "3", "-s"},
      {"p.lst", "p.ipf", "3", "-s8000", "x"}};
  // The list exists and is valid, so the runs below can fail on their arguments alone.
  WriteFile(dir_ / "p.lst", "one.vox\n");
  for (const auto& args : bad) {
    auto r = RunTool("ipfbuild", args, dir_);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, usage) << args.size();
  }
  auto r = RunTool("ipfbuild", {"none.lst", "p.ipf"}, dir_);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("Error opening 'none.lst'\n"), std::string::npos);

  r = Build("one.vox\ntwo.vox\nempty.vox\n", {"2"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("ERROR: More files (3) than max prompts (2)\n\nIPFBUILD aborted.\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir_ / "p.ipf"));

  r = Build("one.vox\n", {"x"});
  EXPECT_EQ(r.code, 0) << "a max that is no number takes the count";
  EXPECT_EQ(Image().header.maxPrompts, 1);

  // p.lst still holds the one good line of the build before, so the missing output folder is what
  // fails here.
  r = RunTool("ipfbuild", {"p.lst", "nodir/p.ipf"}, dir_);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("nodir/p.ipf: No such file or directory\n"), std::string::npos);
}

}  // namespace
