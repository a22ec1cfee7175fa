// wavecheck on WAV files written by sox, on damaged files, on the wave file
// back end's device, and with custom format files.
#include <gtest/gtest.h>

#include <random>

#include "testing/file_size_limit.h"
#include "testing/tool_run.h"

namespace {

namespace fs = std::filesystem;
using qeltest::ReadFile;
using qeltest::RunTool;
using qeltest::ToolRun;
using qeltest::WriteFile;

// main prints this before it reads the options, so it is on standard output even when -L sends the
// results to a file.
const std::string kBanner = "\nWAVECHECK\n\n";

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Gives each test its own directory with a configuration that selects the file back end, so that
// device 0 is a wave file and no sound hardware is needed.
class WaveCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Names of parameterized tests hold a slash, as in "ShowsTheFormat/Pcm8Stereo"; it is replaced
    // so that the name stays a single directory level.
    for (char& c : name)
      if (c == '/') c = '_';
    dir_ = qeltest::FreshDir("wavecheck-" + name);
    fs::create_directories(dir_ / "win");
    // The input file of the back end has to exist before a test runs the tool. A failed ASSERT in
    // SetUp keeps the test body from running.
    ASSERT_EQ(Sox("-r 8000 -c 1 -b 16 in.wav"), 0);
    WriteFile(dir_ / "win" / "Velim.INI", "[WaveDevice]\nBackend=file\nOutputFile=" + (dir_ / "out.wav").string() +
                                              "\nInputFile=" + (dir_ / "in.wav").string() + "\n");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A short tone written by sox with the given output options and file name.
  int Sox(const std::string& options) {
    // The shell changes into the test directory first, so file names in the options are relative
    // to it. The file name ends the options because sox expects its effect, here synth, after the
    // output file. The result is 0 when sox succeeded.
    const std::string command = "cd '" + dir_.string() + "' && sox -n " + options + " synth 0.2 sine 440 2>/dev/null";
    return std::system(command.c_str());
  }
  ToolRun Run(const std::vector<std::string>& args) {
    // The variable points the tool at the "win" directory, where SetUp put the configuration.
    return RunTool("wavecheck", args, dir_, {.env = {"QEL_WINDIR=" + (dir_ / "win").string()}});
  }

  fs::path dir_;
};

// One sox encoding and the exact text that -F must print below the heading line.
struct SoxCase {
  const char* name;
  const char* soxOptions;  // ending with the file name
  const char* file;
  const char* shown;
};

class WaveCheckSox : public WaveCheck, public ::testing::WithParamInterface<SoxCase> {};

// Compares the whole output, so an extra or missing line fails as well as a wrong value.
TEST_P(WaveCheckSox, ShowsTheFormat) {
  const SoxCase& c = GetParam();
  ASSERT_EQ(Sox(c.soxOptions), 0);
  ToolRun r = Run({std::string("-F") + c.file});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, kBanner + "\nWave format of file " + c.file + ":\n" + c.shown);
}

// The rates follow from the block sizes: 16-bit mono at 8000 gives 8000 * 2 = 16000 bytes a
// second. For the block codecs, IMA ADPCM packs 505 samples into 256 bytes, 8000 * 256 / 505 =
// 4055 rounded down, and GSM packs 320 samples into 65 bytes, 8000 * 65 / 320 = 1625. The last
// case expects no "Encoding type" line, since its tag has no known name.
INSTANTIATE_TEST_SUITE_P(
    Files, WaveCheckSox,
    ::testing::Values(
        SoxCase{"Pcm16Mono", "-r 8000 -c 1 -b 16 a.wav", "a.wav",
                "  Encoding type       PCM\n  Tag                 0x0001\n  Channels            Mono\n"
                "  Samples/sec         8000\n  Avg Bytes/sec       16000\n  Block Align         2\n"
                "  BitsPerSample       16\n"},
        SoxCase{"Pcm8Stereo", "-r 22050 -c 2 -b 8 -e unsigned b.wav", "b.wav",
                "  Encoding type       PCM\n  Tag                 0x0001\n  Channels            Stereo\n"
                "  Samples/sec         22050\n  Avg Bytes/sec       44100\n  Block Align         2\n"
                "  BitsPerSample       8\n"},
        SoxCase{"ALaw", "-r 8000 -c 1 -e a-law c.wav", "c.wav",
                "  Encoding type       ALAW\n  Tag                 0x0006\n  Channels            Mono\n"
                "  Samples/sec         8000\n  Avg Bytes/sec       8000\n  Block Align         1\n"
                "  BitsPerSample       8\n"},
        SoxCase{"MuLaw", "-r 6000 -c 1 -e mu-law d.wav", "d.wav",
                "  Encoding type       MULAW\n  Tag                 0x0007\n  Channels            Mono\n"
                "  Samples/sec         6000\n  Avg Bytes/sec       6000\n  Block Align         1\n"
                "  BitsPerSample       8\n"},
        SoxCase{"ImaAdpcmFirstNameOfItsTag", "-r 8000 -c 1 -e ima-adpcm e.wav", "e.wav",
                "  Encoding type       DVI_ADPCM\n  Tag                 0x0011\n  Channels            Mono\n"
                "  Samples/sec         8000\n  Avg Bytes/sec       4055\n  Block Align         256\n"
                "  BitsPerSample       4\n  Extended bytes    505\n"},
        SoxCase{"Gsm", "-r 8000 -c 1 -e gsm-full-rate f.wav", "f.wav",
                "  Encoding type       GSM610\n  Tag                 0x0031\n  Channels            Mono\n"
                "  Samples/sec         8000\n  Avg Bytes/sec       1625\n  Block Align         65\n"
                "  BitsPerSample       0\n  Extended bytes    320\n"},
        SoxCase{"UnknownTagHasNoName", "-r 44100 -c 2 -b 24 g.wav", "g.wav",
                "  Tag                 0xFFFE\n  Channels            Stereo\n  Samples/sec         44100\n"
                "  Avg Bytes/sec       264600\n  Block Align         6\n  BitsPerSample       24\n"
                "  Extended bytes    24\n"}),
    [](const auto& info) { return info.param.name; });

// Puts a LIST chunk ahead of "fmt ", so the walk has to enter the list, leave it at its end and go
// on in the outer container.
TEST_F(WaveCheck, FormatInsideListChunksAndAfterOtherChunks) {
  ASSERT_EQ(Sox("-r 8000 -c 1 -b 16 a.wav"), 0);
  const std::string wav = ReadFile(dir_ / "a.wav");
  const size_t fmt = wav.find("fmt ");
  ASSERT_NE(fmt, std::string::npos);
  // RIFF WAVE { LIST INFO { note }, fmt ..., data ... }
  std::string list = std::string("LIST\x12\0\0\0INFO", 12) + std::string("note\x06\0\0\0hello!", 14);
  // The list size 0x12 is 18: 4 bytes for INFO, 8 for the head of the note and 6 for its text.
  // Everything of the sox file before "fmt " is replaced.
  std::string body = "WAVE" + list + wav.substr(fmt);
  std::string riff = "RIFF" + std::string(4, '\0') + body;
  const uint32_t size = static_cast<uint32_t>(body.size());
  // Fills in the RIFF size, low byte first, over the four zero bytes. The size counts the form
  // type WAVE but not the eight bytes of the chunk head, which is exactly the length of body.
  for (int i = 0; i < 4; ++i) riff[4 + i] = static_cast<char>(size >> (8 * i));
  WriteFile(dir_ / "list.wav", riff);
  ToolRun r = Run({"-Flist.wav"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(Has(r.out, "  Samples/sec         8000\n")) << r.out;
}

// The text is longer than the 8 bytes of a chunk head, so the check of the id is reached instead
// of a read error. The exit code is 0 although a message is given.
TEST_F(WaveCheck, TextFileIsNotAMultiMediaFile) {
  WriteFile(dir_ / "notes.txt", "just some text, long enough\n");
  ToolRun r = Run({"-Fnotes.txt"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, kBanner);
  EXPECT_EQ(r.err, "'notes.txt' is not a multi-media format file\n");
}

TEST_F(WaveCheck, ShortFilesAreReadErrors) {
  ASSERT_EQ(Sox("-r 8000 -c 1 -b 16 a.wav"), 0);
  const std::string wav = ReadFile(dir_ / "a.wav");
  // Six bytes cannot hold the first chunk head of eight.
  WriteFile(dir_ / "six.wav", wav.substr(0, 6));
  ToolRun r = Run({"-Fsix.wav"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "Read error Bytes=8 BytesRead=6 Pos=0 FileSize=6\n");
  // The RIFF head and form take 12 bytes and the "fmt " head 8, so the 16 format bytes start at
  // 20, and a file of 30 bytes has only 10 of them.
  WriteFile(dir_ / "cut.wav", wav.substr(0, 30));
  r = Run({"-Fcut.wav"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "Read error Bytes=16 BytesRead=10 Pos=20 FileSize=30\n");
  // Fails at opening, so the message carries the system's reason instead of positions.
  r = Run({"-Fmissing.wav"});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.err.starts_with("missing.wav: ")) << r.err;
}

// Damaged wave files end with a message or a format, never a crash.
TEST_F(WaveCheck, DamagedFilesNeverCrash) {
  ASSERT_EQ(Sox("-r 8000 -c 1 -e ima-adpcm a.wav"), 0);
  // Keeps the headers and a little data; the damage below falls within the first 61 bytes, where
  // the chunk heads and the format are.
  const std::string wav = ReadFile(dir_ / "a.wav").substr(0, 400);
  // A fixed seed makes a failing round repeatable.
  std::mt19937 rng(109);
  for (int i = 0; i < 12; ++i) {
    std::string s = wav;
    std::uniform_int_distribution<size_t> at(0, 60);
    // Rounds 0, 3, 6 and 9 cut the file to between 0 and 60 bytes; the other eight overwrite up to
    // three bytes, fewer when a position is drawn twice.
    if (i % 3 == 0) s.resize(at(rng));
    else
      for (int k = 0; k < 3; ++k) s[at(rng)] = static_cast<char>(rng());
    WriteFile(dir_ / "z.wav", s);
    ToolRun r = Run({"-Fz.wav"});
    // Either exit code is fine, since damage may still leave a readable format; a run ended by a
    // signal gives neither. The round number is printed on failure.
    ASSERT_TRUE(r.code == 0 || r.code == 1) << i << " " << r.code << r.err;
  }
}

// The options may be combined in one run, and the device list comes before the tag names.
TEST_F(WaveCheck, DevicesThenTagNames) {
  ToolRun r = Run({"-S", "-N"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(r.out.starts_with(kBanner +
                                "There is 1 output wave device installed.\n\n\nDeviceId 0  Wave file\n"
                                "There is 1 input wave device installed.\n\n\nDeviceId 0  Wave file\n"
                                "\nTag names known to WAVECHECK:\n\n0x0001  PCM\n0x0002  ADPCM\n"))
      << r.out;
  // Two names share this tag and both are listed. The first of them is the one shown for a file
  // with the tag, as the IMA ADPCM case above expects.
  EXPECT_TRUE(Has(r.out, "0x0011  DVI_ADPCM\n0x0011  IMA_ADPCM\n"));
  EXPECT_TRUE(r.out.ends_with("0x1003  OLISBC\n0x1004  OLIOPR\n"));
  // Three line ends in the banner, four for each of the two device lists, three around the heading
  // of the names, then 41 names.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 3 + 8 + 3 + 41) << r.out;
}

// Also covers the slash prefix and a lower-case letter, both accepted in place of "-W".
TEST_F(WaveCheck, DetailedListShowsWhatTheDeviceTakes) {
  ToolRun r = Run({"/w"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(Has(r.out, "\nDeviceId 0  Wave file\n\nMono and stereo\nManfacturer       0\nProduct Id        0x00\n"
                         "Volume control    No\n"))
      << r.out;
  EXPECT_TRUE(Has(r.out, "\nStandard formats supported (according to GetDevCaps):\n\t11 kHz Mono   8-bit    Yes\n"));
}

TEST_F(WaveCheck, StandardFormatTestIntoAListFile) {
  ToolRun r = Run({"-T", "-Lfmt.lst"});
  ASSERT_EQ(r.code, 0) << r.err;
  // Nothing but the banner stays on the console, because the table is written through Out().
  EXPECT_EQ(r.out, kBanner);
  const std::string list = ReadFile(dir_ / "fmt.lst");
  EXPECT_TRUE(list.starts_with("\nTesting wave device id 0 Wave file\n\n"
                               "                                                        Out  -  In\n"))
      << list;
  EXPECT_TRUE(Has(list, "               PCM  0x0001      Mono    16      11025  D / M - D / M\n")) << list;
  EXPECT_TRUE(Has(list, "DIALOGIC_OKI_ADPCM  0x0017      Mono     4       8000        -      \n")) << list;
  // 20 rows, one for each standard format, and seven other lines; the banner is not counted, as it
  // is not in this file.
  EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 7 + 20);
}

// A list file the disk cannot take whole fails the run with the reason.
TEST_F(WaveCheck, ListFileCutShortIsAnError) {
  // Declared outside the block so that the limit is lifted before the results are checked.
  ToolRun r;
  {
    // 512 bytes are fewer than the table needs, so the write fails part way and FinishOutput turns
    // it into exit code 1.
    qeltest::FileSizeLimit limit(512);
    r = Run({"-T", "-Lfmt.lst"});
  }
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "fmt.lst: File too large\n");
}

// The back end offers only device 0. This message is expected on standard output, not among the
// errors.
TEST_F(WaveCheck, MissingDevice) {
  ToolRun r = Run({"-D5", "-T"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, kBanner + "ERROR -- Device id 5, no such wave output device installed\n");
}

// A definition file and what the run must give for it; the contents are a std::string so that Many
// can build them.
struct CustomCase {
  const char* name;
  std::string definitions;
  int code;
  std::string expected;  // a row of the table, or the error text
};

class WaveCheckCustom : public WaveCheck, public ::testing::WithParamInterface<CustomCase> {};

TEST_P(WaveCheckCustom, Definitions) {
  const CustomCase& c = GetParam();
  WriteFile(dir_ / "fmt.def", c.definitions);
  ToolRun r = Run({"-Cfmt.def"});
  EXPECT_EQ(r.code, c.code) << r.out << r.err;
  // Looks for the table row in the output when the run should succeed, and for the message on
  // standard error when it should fail.
  EXPECT_TRUE(Has(c.code == 0 ? r.out : r.err, c.expected)) << r.out << r.err;
}

// Builds n identical, valid definitions, so that only their number can be the reason for a
// refusal.
std::string Many(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "1,1,8000,16\n";
  return s;
}

// Number 300 is 0x12C and has no name, so its hex form fills the name column too. A line ending in
// CR LF is accepted, an empty line is not, and 257 definitions are one over the limit.
INSTANTIATE_TEST_SUITE_P(
    Files, WaveCheckCustom,
    ::testing::Values(
        CustomCase{"TagByName", "; comment\nGSM610,1,8000,0\n", 0,
                   "            GSM610  0x0031      Mono     0       8000        -      \n"},
        CustomCase{"TagByNumber", "1,2,8000,16\r\n", 0, "               PCM  0x0001    Stereo    16       8000  D / M - D / M\n"},
        CustomCase{"UnknownNumberShownInHex", "300,1,8000,8\n", 0, "             0x12C  0x012C      Mono     8       8000"},
        CustomCase{"NamesAreExact", "gsm610,1,8000,0\n", 1, "Unknown tag 'gsm610'\n"},
        CustomCase{"MissingComma", "1,1,8000\n", 1, "Invalid definition in fmt.def: 1,1,8000\n"},
        CustomCase{"EmptyLine", "1,1,8000,8\n\n", 1, "Invalid definition in fmt.def: \n"},
        CustomCase{"TooMany", Many(257), 1, "Too many definitions in fmt.def, max 256\n"}),
    [](const auto& info) { return info.param.name; });

// The other side of the limit in the TooMany case: 3 banner lines, 7 lines around the table and
// all 256 rows, 266 in total.
TEST_F(WaveCheck, CustomFileOfExactlyTheMostIsTestedWhole) {
  WriteFile(dir_ / "fmt.def", Many(256));
  ToolRun r = Run({"-Cfmt.def"});
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 3 + 7 + 256);
}

// A command line with its exit code, its exact standard error text, and whether the help must
// appear on standard output.
struct OptionCase {
  const char* name;
  std::vector<std::string> args;
  int code;
  std::string err;
  bool usage;
};

class WaveCheckOptions : public WaveCheck, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(WaveCheckOptions, ExitCodeAndMessage) {
  const OptionCase& c = GetParam();
  ToolRun r = Run(c.args);
  EXPECT_EQ(r.code, c.code);
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(Has(r.out, "\nUse: WAVECHECK option option...\n"), c.usage) << r.out;
}

// Help that was asked for, or shown for a bare word, exits with 0; an unknown letter or a missing
// value exits with 1 and prints the help as well. The last case shows that a valid option prints
// no help.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, WaveCheckOptions,
    ::testing::Values(OptionCase{"NoArguments", {}, 0, "", true}, OptionCase{"Help", {"-?"}, 0, "", true},
                      OptionCase{"HelpEndsTheRun", {"-S", "/?"}, 0, "", true},
                      OptionCase{"NotAnOption", {"x"}, 0, "", true},
                      OptionCase{"UnknownLetter", {"-Q"}, 1, "Unknown command-line option '-Q\n", true},
                      OptionCase{"DeviceWithoutId", {"-D"}, 1, "Option -D needs device id, e.g. -D2\n", true},
                      OptionCase{"CustomWithoutFile", {"-c"}, 1, "Option -C needs file name, e.g. -Cfmt.def\n", true},
                      OptionCase{"ListWithoutFile", {"-L"}, 1, "Option -L needs file name, e.g. -Lfmt.lst\n", true},
                      OptionCase{"FileWithoutName", {"-f"}, 1, "Option -F needs file name, e.g. -Fsound.wav\n", true},
                      OptionCase{"LowerCaseLetters", {"-s"}, 0, "", false}),
    [](const auto& info) { return info.param.name; });

// The table above checks only standard error and the help, and this message goes to standard
// output, so it is checked here.
TEST_F(WaveCheck, NotAnOptionIsNamed) {
  ToolRun r = Run({"x"});
  EXPECT_TRUE(Has(r.out, "Unknown command-line option 'x'\n")) << r.out;
}

}  // namespace
