// ipfexport: prompt files and the list, the round trip through ipfbuild, and
// the exit codes of files it cannot read.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "../../ipfbuild/tests/ipf_image.h"
#include "testing/tool_run.h"

namespace {

namespace fs = std::filesystem;
using qeltest::RunTool;
using qeltest::ReadFile;
using qeltest::WriteFile;

// SetUp needs this program, so without it every test of the fixture fails.
const char* const kSox = "/usr/bin/sox";

// Fixture with a five-slot p.ipf, two of them filled. The exporter writes to its current folder,
// so the tests run it in out/, apart from the source files.
class IpfExport : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = qeltest::FreshDir("ipfexport");
    fs::create_directory(dir_ / "out");
    // Audio made by sox: two tones coded as 4-bit ADPCM.
    for (const char* tone : {"440", "1000"})
      ASSERT_EQ(qeltest::RunProgram(kSox, {"-n", "-r", "8000", "-c", "1", "-t", "vox", std::string("t") + tone + ".vox",
                                           "synth", "0.25", "sine", tone},
                                    dir_)
                    .code,
                0);
    // One prompt with a comment and one without, to show both forms in the exported list.
    WriteFile(dir_ / "p.lst", "t440.vox low tone\nt1000.vox\n");
    ASSERT_EQ(RunTool("ipfbuild", {"p.lst", "p.ipf", "5"}, dir_).code, 0);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
};

TEST_F(IpfExport, WritesEverySlotAndAListThatBuildsTheSameAudio) {
  auto r = RunTool("ipfexport", {"../p.ipf"}, dir_ / "out");
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("\n Creating list file p.lst\n"), std::string::npos);
  EXPECT_NE(r.out.find("\r" + std::string(42, ' ') + "\r Creating prompt 5.VOX "), std::string::npos);
  // Slot 2 owns an empty comment, so its name is followed by the two separating blanks. Slots 3 to
  // 5 are empty and get the bare name.
  EXPECT_EQ(ReadFile(dir_ / "out/p.lst"),
            "# Prompt list from ../p.ipf, created by ipfexport\n\n1.VOX  low tone\n2.VOX  \n3.VOX\n4.VOX\n5.VOX\n");
  EXPECT_EQ(ReadFile(dir_ / "out/1.VOX"), ReadFile(dir_ / "t440.vox"));
  EXPECT_EQ(ReadFile(dir_ / "out/2.VOX"), ReadFile(dir_ / "t1000.vox"));
  EXPECT_EQ(fs::file_size(dir_ / "out/5.VOX"), 0u);

  // Run in out/, where p.lst is the exported list. With no maximum given, the five listed files
  // set the number of slots.
  ASSERT_EQ(RunTool("ipfbuild", {"p.lst", "again.ipf"}, dir_ / "out").code, 0);
  IpfImage first = ReadIpf((dir_ / "p.ipf").string());
  IpfImage again = ReadIpf((dir_ / "out/again.ipf").string());
  ASSERT_TRUE(first.ok && again.ok);
  // Slots 3 to 5 are unused in the first file and zero-byte prompts in the second; ReadIpf gives
  // an empty string for both.
  EXPECT_EQ(again.audio, first.audio);
  EXPECT_EQ(again.comments[0], " low tone") << "the export's two blanks leave one in the comment";
}

TEST_F(IpfExport, SoxDecodesTheExportedPrompts) {
  ASSERT_EQ(RunTool("ipfexport", {"../p.ipf"}, dir_ / "out").code, 0);
  auto r = qeltest::RunProgram(kSox, {"-t", "vox", "-r", "8000", "1.VOX", "one.wav", "stat"}, dir_ / "out");
  ASSERT_EQ(r.code, 0) << r.err;
  // sox prints its stat report on stderr. The length matches the tone made in SetUp: 0.25 s at
  // 8000 samples a second is 2000 samples, or 1000 bytes at 4 bits each.
  EXPECT_NE(r.err.find("Length (seconds):      0.250000"), std::string::npos) << r.err;
}

TEST_F(IpfExport, ExitCodesOfFilesItCannotRead) {
  const std::string image = ReadFile(dir_ / "p.ipf");
  std::string farSlot = image;
  // Bytes 24 to 27 are the first slot's offset, low byte first, so 00 00 10 00 reads as 0x100000.
  farSlot[24] = '\x00', farSlot[25] = '\x00', farSlot[26] = '\x10', farSlot[27] = '\x00';  // offset 1 MiB
  // The cuts leave 20 of the header's 24 bytes, and 3 of the 5 slots. All three cases report error
  // 0, since running into the end of a file is no system error.
  const struct { const char* name; std::string bytes; int code; const char* says; } cases[] = {
      {"short header", image.substr(0, 20), 5, "Disk read error 0 on pbank40 file bad.ipf header\n"},
      {"short directory", image.substr(0, 24 + 12 * 3), 6, "Disk read error 0 on pbank40 file bad.ipf directory\n"},
      {"slot beyond the end", farSlot, 1, "\nError 0 reading input file\n"},
  };
  for (const auto& c : cases) {
    WriteFile(dir_ / "out/bad.ipf", c.bytes);
    auto r = RunTool("ipfexport", {"-g1", "bad.ipf"}, dir_ / "out");
    EXPECT_EQ(r.code, c.code) << c.name;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.name << r.out;
    // The system's text goes to stderr, while the message before it is on stdout.
    EXPECT_NE(r.err.find("Error is : "), std::string::npos) << c.name;
  }
  auto r = RunTool("ipfexport", {"none.ipf"}, dir_ / "out");
  EXPECT_EQ(r.code, 4);
  EXPECT_EQ(r.out, "\nCan not open pbank40 file none.ipf\n");
  // No argument at all, an option without a file, an unknown option, and -g without its digit.
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"-g1"}, {"-x", "p.ipf"}, {"-g", "p.ipf"}}) {
    r = RunTool("ipfexport", args, dir_ / "out");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out.rfind("\nusage: ipfexport infile\n", 0), 0u);
  }
}

TEST_F(IpfExport, DamagedFilesEndWithAnExitNotACrash) {
  const std::string image = ReadFile(dir_ / "p.ipf");
  std::mt19937 rng(1041);
  for (int i = 0; i < 20; ++i) {
    WriteFile(dir_ / "out/bad.ipf", qeltest::Damage(image, rng));
    auto r = RunTool("ipfexport", {"bad.ipf"}, dir_ / "out");
    ASSERT_FALSE(qeltest::Crashed(r)) << i << r.err;
    // Any exit code but 4 will do, because a damaged file can still be opened.
    EXPECT_TRUE(r.code == 0 || r.code == 1 || r.code == 5 || r.code == 6) << i << r.out;
  }
}

}  // namespace
