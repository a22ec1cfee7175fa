// phrasetest over a sample language: the phrases, the table and bracket
// options, test-line tokens, and the lookup and command-line errors.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "testing/tool_run.h"
#include "velim/profile.h"
#include "velim/profileentry.h"
#include "velim/regid.h"

namespace {

namespace fs = std::filesystem;
using qeltest::RunTool;
using qeltest::ReadFile;
using qeltest::WriteFile;

// QEL_TEST_SOURCE_DIR must be set where the tests run; the sample files are looked up below it.
fs::path Data() { return fs::path(std::getenv("QEL_TEST_SOURCE_DIR")) / "data"; }

class PhraseTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    windir_ = qeltest::FreshDir("phrasetest");
    // Set before the first profile call, so that the profile below and the tool's runs start from
    // the same directories.
    setenv("QEL_WINDIR", windir_.c_str(), 1);
    setenv("QEL_RUNDIR", (windir_ / "run").c_str(), 1);
    WriteFile(windir_ / "Velim.INI", "[Profile]\nPath=Profile\n");
    CProfile p;
    ASSERT_TRUE(p.Create());
    ASSERT_TRUE(p.Cd(REGID_Languages, ProfileNumber(0)));
    ASSERT_TRUE(p.SetStr(REGID_LanguageName, "Sample"));
    ASSERT_TRUE(p.SetStr(REGID_LanguageFile, (Data() / "Sample.lang").c_str()));
    // The name and file belong to entry 0 of the languages, but the count is kept at the root, so
    // the path goes back up first.
    ASSERT_TRUE(p.CdRoot());
    ASSERT_TRUE(p.SetInt(REGID_LanguageCount, 1));
    // Written out because the tool runs on its own and reads the profile anew.
    ASSERT_TRUE(p.Save());
  }
  static void TearDownTestSuite() { fs::remove_all(windir_); }
  // Each test gets a directory named after it with new copies of the sample files, so it may
  // overwrite or remove them without touching another test.
  void SetUp() override {
    dir_ = windir_ / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(dir_);
    fs::copy_file(Data() / "Sample.TXT", dir_ / "Sample.TXT");
    fs::copy_file(Data() / "Sample.TST", dir_ / "Sample.TST");
  }

  static fs::path windir_;
  fs::path dir_;
};

fs::path PhraseTest::windir_;

// What the tool prints before the first phrase once the text file has loaded. The list holds the
// one language that SetUpTestSuite() entered.
const char* const kHead =
    "Languages\n-------------\n0  Sample\n\nGender 0 - Neuter\nGender 1 - Masculine\nGender 2 - Feminine\n\n"
    "Value            Language         Gender\n----------------------------------------\n";

TEST_F(PhraseTest, PrintsThePhraseOfEveryValue) {
  auto r = RunTool("phrasetest", {"Sample"}, dir_);
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(r.out, std::string(kHead) +
                       "7                Sample           0     seven \n"
                       "42               Sample           0     forty two \n"
                       "13               Sample           1     thirteen \n"
                       "305              Sample           0     three hundred five \n"
                       "42               Sample           1     forty two dollars \n");
}

TEST_F(PhraseTest, TableAndBrackets) {
  WriteFile(dir_ / "Sample.TST", "' money\n42 T2 G1\n");
  auto r = RunTool("phrasetest", {"-t", "/B", "Sample"}, dir_);
  ASSERT_EQ(r.code, 0) << r.out;
  // With T2, 42 becomes prompts 23, 3 and 30: forty, two, dollars, each in brackets. The comment
  // line is echoed because of -t.
  EXPECT_EQ(r.out, std::string(kHead) +
                       "' money\n\nIPFID   Index\n_____________\nnum     23\nnum     3\nnum     30\n"
                       "42               Sample           1     (forty) (two) (dollars) \n");
}

TEST_F(PhraseTest, TestLineTokens) {
  // Line, expected text after the headings, exit code. In the first case the second tab does not
  // split, so T2 is lost and no "dollars" follows.
  const struct { const char* line; const char* out; int code; } cases[] = {
      {"42\tG1\tT2\n", "42               Sample           1     forty two \n", 0},  // a tab only after the value
      {"42 t2 g1 LSample\n", "42               Sample           1     forty two dollars \n", 0},
      {"42 X9\n", "Unknown token in test file : X9\n", 1},
      {"42 T9\n", "BuildPromptList returned an error\n", 1},
      {"7 T3\n", "\nVUX GetPromptName failed\n", 10},
  };
  for (const auto& c : cases) {
    WriteFile(dir_ / "Sample.TST", c.line);
    auto r = RunTool("phrasetest", {"Sample"}, dir_);
    EXPECT_EQ(r.code, c.code) << c.line;
    // Cuts off the headings so that a match comes from the test line. min() keeps substr() from
    // throwing when the output is shorter.
    const std::string tail = r.out.substr(std::min(r.out.size(), std::string(kHead).size()));
    EXPECT_NE(tail.find(c.out), std::string::npos) << c.line << r.out;
  }
  WriteFile(dir_ / "Sample.TST", "7 T3\n");
  auto r = RunTool("phrasetest", {"Sample"}, dir_);
  // Prompt index 99 lies beyond the 31 lines of Sample.TXT, so PromptTexts::Get() reports it
  // before the tool exits with 10.
  EXPECT_NE(r.out.find("Error: Velim Resource Manager error:Prompt index 99 is greater than the maximum 31. ("),
            std::string::npos)
      << r.out;
  // Blanks without a value end the whole run with exit code 0, so the 7 after them is not spoken.
  WriteFile(dir_ / "Sample.TST", "   \n7\n");
  r = RunTool("phrasetest", {"Sample"}, dir_);
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("No value found in test file line!"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("seven"), std::string::npos) << "the tests end there";
}

TEST_F(PhraseTest, CommandLineAndMissingFiles) {
  const std::string usage = "Usage: phrasetest.exe [-t] [-b] Language\n       Language.TST and Language.TXT will be used.\n";
  // Three switches and the language make five entries with the program name, one more than main()
  // takes.
  const struct { std::vector<std::string> args; std::string out; int code; } cases[] = {
      {{}, usage, 1},
      {{"-t", "-b", "-t", "Sample"}, usage, 1},
      {{"-q", "Sample"}, "Error: invalid option '-q'.\n", 1},
  };
  for (const auto& c : cases) {
    auto r = RunTool("phrasetest", c.args, dir_);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.out, c.out);
  }
  auto r = RunTool("phrasetest", {"Other"}, dir_);
  EXPECT_EQ(r.code, 0) << "a missing text file ends after the device layer's error";
  // The match at position 0 shows that nothing, not even the headings, was printed before the
  // error.
  EXPECT_EQ(r.out.rfind("Error: Velim Resource Manager error:", 0), 0u) << r.out;
  fs::remove(dir_ / "Sample.TST");
  r = RunTool("phrasetest", {"Sample"}, dir_);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, kHead);
}

TEST_F(PhraseTest, DamagedTestFilesEndWithAnExitNotACrash) {
  const std::string tests = ReadFile(dir_ / "Sample.TST");
  const std::string texts = ReadFile(dir_ / "Sample.TXT");
  // A fixed seed repeats the same sequence on each run, so a failing round can be reproduced.
  std::mt19937 rng(5041);
  for (int i = 0; i < 15; ++i) {
    // Both files are damaged afresh from the intact contents, so the rounds do not pile up.
    WriteFile(dir_ / "Sample.TST", qeltest::Damage(tests, rng));
    WriteFile(dir_ / "Sample.TXT", qeltest::Damage(texts, rng));
    auto r = RunTool("phrasetest", {"Sample"}, dir_);
    ASSERT_FALSE(qeltest::Crashed(r)) << i << r.err;
    // 0 also covers a run that ended early, such as at a line without a value; 10 is a failed text
    // lookup and 1 any other failure.
    EXPECT_TRUE(r.code == 0 || r.code == 1 || r.code == 10) << i << r.out;
  }
}

}  // namespace
