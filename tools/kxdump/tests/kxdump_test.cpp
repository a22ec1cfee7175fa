// kxdump over programs the compiler made: golden listings, the -e report,
// the command line, and program files it cannot read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "testing/tool_run.h"

namespace {

namespace fs = std::filesystem;
using qeltest::RunTool;
using qeltest::ReadFile;
using qeltest::WriteFile;

// The variable must be set before the tests run, since a path cannot be built from a null pointer.
fs::path GoldenDir() { return fs::path(std::getenv("QEL_TEST_SOURCE_DIR")) / "golden"; }

// Set QEL_UPDATE_GOLDEN=1 to rewrite the listings from this build.
bool Updating() { return std::getenv("QEL_UPDATE_GOLDEN") != nullptr; }

// Gives each test a folder of its own in which programs are compiled and then dumped by the real
// tools.
class KxDump : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = qeltest::FreshDir("kxdump");
    // Set before any tool is started, and overwriting an earlier value, so it names this test's
    // folder.
    setenv("QEL_WINDIR", dir_.c_str(), 1);
    // The line marks asked for here are what the -e report later looks up.
    WriteFile(dir_ / "p.pym", "[KLC]\nGenerateDebugSymbols=1\nGenerateLineMarks=1\n");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Copies the golden sources, not the listings, into the test folder and compiles there, so the
  // source tree gets no output. A failed ASSERT ends only this helper; the calling test carries
  // on.
  void Compile(const std::string& program) {
    for (const auto& f : fs::directory_iterator(GoldenDir()))
      if (f.path().extension() == ".ks" || f.path().extension() == ".fun")
        fs::copy_file(f.path(), dir_ / f.path().filename(), fs::copy_options::overwrite_existing);
    auto r = RunTool("compiler", {program + ".ks", "p.pym"}, dir_);
    ASSERT_EQ(r.code, 0) << r.out << r.err;
  }
  // The output with this run's folder named <dir>.
  std::string Stable(std::string text) const {
    // Each pass searches from the start again. The loop ends because the replacement "<dir>" does
    // not contain the folder's path.
    for (std::size_t at; (at = text.find(dir_.string())) != std::string::npos;) text.replace(at, dir_.string().size(), "<dir>");
    return text;
  }

  fs::path dir_;
};

TEST_F(KxDump, GoldenListings) {
  // Between them the cases cover a name with and without its extension, the default listing when
  // no option is given, and -h, -v, -s and -c.
  const struct { const char* program; std::vector<std::string> args; const char* golden; } cases[] = {
      {"calls", {"calls"}, "calls.lst"},
      {"calls", {"-h", "-v", "calls.kx"}, "calls.hv.lst"},
      {"loops", {"-s", "loops"}, "loops.s.lst"},
      {"switch", {"-c", "-v", "switch"}, "switch.cv.lst"},
  };
  for (const auto& c : cases) {
    Compile(c.program);
    auto r = RunTool("kxdump", c.args, dir_);
    ASSERT_EQ(r.code, 0) << c.golden << r.out << r.err;
    // The banner goes to stderr, so it never gets into a golden listing.
    EXPECT_EQ(r.err, "KXDUMP\n\n") << c.golden;
    const std::string got = Stable(r.out);
    // The file is written before it is compared, so an updating run passes here whatever the
    // listing says; look through the changed listings before keeping them.
    if (Updating()) WriteFile(GoldenDir() / c.golden, got);
    EXPECT_EQ(got, ReadFile(GoldenDir() / c.golden)) << c.golden;
  }
}

TEST_F(KxDump, OffsetReportsTheSourceLineInForce) {
  Compile("loops");
  auto full = RunTool("kxdump", {"loops"}, dir_).out;
  // The offset of the third line mark: the report names the line before it
  // when the offset falls inside the instruction that follows.
  std::size_t at = 0;
  // Starting one past the last hit makes each pass find the next mark, so the third pass ends on
  // the third.
  for (int i = 0; i < 3; ++i) at = full.find("  line ", at + 1);
  ASSERT_NE(at, std::string::npos) << full;
  std::size_t lineStart = full.rfind('\n', at) + 1;
  // A listing line starts with its offset in four digits, which are handed back to the tool as
  // they stand.
  const std::string offset = full.substr(lineStart, 4);
  auto r = RunTool("kxdump", {"-e" + offset, "loops"}, dir_);
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(r.out.find("Code area:"), std::string::npos) << "-e alone walks without printing";
  // The line number itself is not compared, only the text leading up to it.
  EXPECT_NE(r.out.find("\nOffset " + offset + " is file 'loops.ks' line "), std::string::npos) << r.out;

  // Here the offset is an argument of its own, which checks that it is not taken for the file
  // name.
  r = RunTool("kxdump", {"-c", "-e", "ffffff", "loops"}, dir_);
  EXPECT_EQ(r.out.find("Offset"), std::string::npos) << "an offset beyond the code has no report";

  // Offset 0 comes before the first line mark (before, -e0 was taken as no
  // offset and printed nothing).
  r = RunTool("kxdump", {"-e0", "loops"}, dir_);
  EXPECT_EQ(r.out, "\nNo file/line codes in .KX file\n");

  WriteFile(dir_ / "nomarks.pym", "[KLC]\nGenerateLineMarks=0\n");
  // Compiles loops again in the same folder, this time without marks, so -e4 finds no file to
  // name.
  ASSERT_EQ(RunTool("compiler", {"loops.ks", "nomarks.pym"}, dir_).code, 0);
  r = RunTool("kxdump", {"-e4", "loops"}, dir_);
  EXPECT_EQ(r.out, "\nNo file/line codes in .KX file\n");
}

TEST_F(KxDump, CommandLine) {
  Compile("calls");
  // Must match the tool's usage text to the letter, since all of stderr is compared below.
  const std::string usage =
      "Use: KXDUMP [-chsv] [-eADDR] file[.KX]\n\nOptions are:\n\t-c      Disassemble code area\n\t-h      Display "
      ".KX file header\n\t-s      Include source code in dissassembly listing\n\t-v      Display var / array "
      "sizes\n\t-eADDR  Convert hex offset ADDR to source file/line nr\n\n\tExtension .KX is assumed for file name "
      "if not given.\n";
  // An unknown option ends with status 0, the other mistakes with 1. The last name has 258
  // characters, one more than the limit.
  const struct { std::vector<std::string> args; int code; std::string err; } cases[] = {
      {{}, 0, usage},
      {{"-q", "calls"}, 0, "Unknown option -q\n" + usage},
      {{"-t", "calls"}, 0, "Unknown option -t\n" + usage},
      {{"-c"}, 1, "Error - Missing .KX file name\n" + usage},
      {{"calls", "calls"}, 1, "Error - Bad command line\n" + usage},
      {{std::string(258, 'a')}, 1, "File name too long\n"},
  };
  for (const auto& c : cases) {
    auto r = RunTool("kxdump", c.args, dir_);
    EXPECT_EQ(r.code, c.code) << c.err;
    EXPECT_EQ(r.err, "KXDUMP\n\n" + c.err);
  }
  auto r = RunTool("kxdump", {"-ch", "calls"}, dir_);
  EXPECT_EQ(r.out.find("Version"), std::string::npos) << "-ch is -c alone";
  r = RunTool("kxdump", {"-h", "calls"}, dir_);
  EXPECT_EQ(r.out.find("Code area:"), std::string::npos) << "-h alone prints no code";
  r = RunTool("kxdump", {"none"}, dir_);
  EXPECT_EQ(r.code, 1);
  // The reason for a failed open is printed on stdout, not stderr.
  EXPECT_EQ(r.out, "Open: Cannot open file\n");
}

TEST_F(KxDump, DamagedProgramsEndWithAnExitNotACrash) {
  Compile("calls");
  const std::string image = ReadFile(dir_ / "calls.kx");
  // A fixed seed gives the same random sequence in each run, so a failing round can be repeated by
  // its number.
  std::mt19937 rng(3041);
  for (int i = 0; i < 24; ++i) {
    WriteFile(dir_ / "bad.kx", qeltest::Damage(image, rng));
    // Odd rounds read the header, the tables and the source listing; even rounds take the default
    // code listing.
    auto r = RunTool("kxdump", i % 2 ? std::vector<std::string>{"-h", "-v", "-s", "bad.kx"} : std::vector<std::string>{"bad.kx"}, dir_);
    ASSERT_FALSE(qeltest::Crashed(r)) << i << r.err;
    // Damage may leave a file that still opens, so 0 is accepted; status 1 must come with a
    // message from Open.
    EXPECT_TRUE(r.code == 0 || r.code == 1) << i;
    if (r.code == 1) {
      EXPECT_NE(r.out.find("Open: "), std::string::npos) << r.out;
    }
  }
}

}  // namespace
