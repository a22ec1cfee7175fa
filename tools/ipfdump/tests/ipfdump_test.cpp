// ipfdump: the header and slot listing, and files it cannot read whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "ipf_image.h"
#include "testing/tool_run.h"

namespace {

namespace fs = std::filesystem;
using qeltest::RunTool;
using qeltest::WriteFile;

// Fixture that makes its input with ipfbuild, so these tests need both tools. image_ keeps the
// good file's bytes for the tests that cut or damage it.
class IpfDump : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = qeltest::FreshDir("ipfdump");
    WriteFile(dir_ / "a.vox", std::string(40, 'a'));
    WriteFile(dir_ / "b.vox", std::string(20, 'b'));
    WriteFile(dir_ / "p.lst", "a.vox hello\nb.vox\n");
    // A maximum of 4 for two files leaves slots 3 and 4 empty.
    ASSERT_EQ(RunTool("ipfbuild", {"p.lst", "p.ipf", "4"}, dir_).code, 0);
    image_ = qeltest::ReadFile(dir_ / "p.ipf");
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
  std::string image_;
};

// The directory is 24 + 4 * 12 = 72 bytes and the audio 40 + 20 = 60; the rate is the one ipfbuild
// takes when no -s is given.
const char* const kHead =
    "Directory size        72 bytes\nMax prompts     4       \nUsed prompts    2       \n"
    "Sampling rate   6053     Hz\nBytes used      60      \nReserved1       0x00000000\n"
    "Reserved2       0x00000000\n\n\nPrompt    File    Size     Comment\nnumber    offset  bytes\n\n";

TEST_F(IpfDump, ListsHeaderAndSlots) {
  auto r = RunTool("ipfdump", {"p.ipf"}, dir_);
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "\nIPFDUMP\n\n");
  // Slot 2 starts behind slot 1's audio and its comment with the zero byte: 72 + 40 + 6 = 118.
  EXPECT_EQ(r.out, std::string(kHead) +
                       "[0001]        72     40    hello\n[0002]       118     20    \n"
                       "[0003]     [Empty slot]\n[0004]     [Empty slot]\n");
}

TEST_F(IpfDump, StopsAtTheFirstSlotItCannotRead) {
  // Keeps 41 bytes: the header, all of slot 1 and five bytes of slot 2. Slot 1 decodes, but its
  // comment would start at 72 + 40 = 112.
  WriteFile(dir_ / "cut.ipf", image_.substr(0, 24 + 12 + 5));
  auto r = RunTool("ipfdump", {"cut.ipf"}, dir_);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, kHead) << "slot 1's comment lies past the cut";
  EXPECT_EQ(r.err, "\nIPFDUMP\n\nERROR: Reading input file\n");

  // Ten bytes are less than a header, so nothing may reach stdout.
  WriteFile(dir_ / "short.ipf", image_.substr(0, 10));
  r = RunTool("ipfdump", {"short.ipf"}, dir_);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "");

  r = RunTool("ipfdump", {"none.ipf"}, dir_);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("none.ipf: No such file or directory\n"), std::string::npos);
  r = RunTool("ipfdump", {}, dir_);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "\nIPFDUMP\n\nUse: IPFDUMP filename\n");
}

TEST_F(IpfDump, DamagedFilesEndWithAnExitNotACrash) {
  // The fixed seed gives the same random numbers in each run.
  std::mt19937 rng(41);
  for (int i = 0; i < 20; ++i) {
    WriteFile(dir_ / "bad.ipf", qeltest::Damage(image_, rng));
    auto r = RunTool("ipfdump", {"bad.ipf"}, dir_);
    ASSERT_FALSE(qeltest::Crashed(r)) << i << r.err;
    // Damage may miss whatever the dump reads, so success is allowed; exit 1 must come with the
    // read error.
    EXPECT_TRUE(r.code == 0 || (r.code == 1 && r.err.find("ERROR: Reading input file") != std::string::npos))
        << i << r.err;
  }
}

}  // namespace
