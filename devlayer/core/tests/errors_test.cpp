// Error numbers and the reports the client receives.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/error.h"
#include "test_support.h"
#include "velim/devmonitor.h"
#include "velim/errors.h"

namespace {

// Checks how an error number is formed from a source name and a code, and what the client is
// handed when an error or warning is reported. ErrStore records the source and line, and
// optionally a monitor; the reporting call that follows adds its code and text and passes
// everything to the client. The test client keeps the latest report in a probe shared by the
// tests, so each test reads the probe right after its own report and compares counters with their
// earlier values.
struct NumberCase {
  const char* source;
  int code;
  int number;
};

class ErrorNumbers : public ::testing::TestWithParam<NumberCase> {};

// The number is the source's base plus the code: devmgr has base 44000, so code 44 gives 44044.
// Directories with either slash, the extension and letter case do not matter, but the rest must
// match a key in full: devmg and devmgrx both miss.
TEST_P(ErrorNumbers, BasePlusCode) {
  const NumberCase& c = GetParam();
  EXPECT_EQ(FileToHelpIndex(c.source, c.code), c.number) << (c.source ? c.source : "(null)");
}

INSTANTIATE_TEST_SUITE_P(
    Table, ErrorNumbers,
    ::testing::Values(NumberCase{"devmgr", 44, 44044}, NumberCase{"DevMgr", 44, 44044},
                      NumberCase{"/src/core/DEVMGR.CPP", 44, 44044},
                      NumberCase{"c:\\src\\devmgr.cpp", 44, 44044}, NumberCase{"dev", 40, 42040},
                      NumberCase{"cf161to2", 0, 1000}, NumberCase{"ffsstd", 1, 53001},
                      NumberCase{"filestream", 1, 55001}, NumberCase{"rawfilestream", 0, 107000},
                      NumberCase{"routerinfo", 2, 110002}, NumberCase{"sapiaudio", 0, 157000},
                      NumberCase{"sapittsnotifysink", 0, 163000},
                      NumberCase{"sapittsscanner", 0, 165000},
                      NumberCase{"textfile.cpp", 6, 201006}, NumberCase{"orvelglobal", 5, 207005},
                      NumberCase{"hizevent", 0, 227000}, NumberCase{"gcextensiondata", 0, 229000},
                      NumberCase{"tpthelper", 0, 249000}, NumberCase{"MulticastEvent", 0, 251000},
                      NumberCase{"profilestore.cpp", 3, 292003},
                      NumberCase{"Cvt4ADPCMTo16Lin", 0, 303000},
                      NumberCase{"vrdevmonitor", 1, 304001},
                      // Repeated keys: the first row wins.
                      NumberCase{"r4mstrunkgs", 1, 102001}, NumberCase{"swvr", 1, 189001},
                      // Outside the table: exactly 1000, the code not added.
                      NumberCase{"nosuchsource", 5, 1000}, NumberCase{"devmg", 5, 1000},
                      NumberCase{"devmgrx", 5, 1000}, NumberCase{"tevent.h", 254, 1000},
                      NumberCase{"", 3, 1000}, NumberCase{nullptr, 3, 1000}));

// The client is installed once per suite, and the probe is static because SetUpTestSuite runs
// before any fixture object exists.
class Reports : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { probe = velimtest::InstallTestClient(); }
  void SetUp() override {
    ASSERT_NE(probe, nullptr) << "test client not bound";
    // One test makes the client answer true; without this reset that answer would carry over into
    // the next tests.
    probe->errResult = false;
  }
  static ClientProbe* probe;
};
ClientProbe* Reports::probe = nullptr;

TEST_F(Reports, ErrorReachesClientWithLocation) {
  int errors = probe->errors;
  // Only the file name reaches the client, not the directories.
  ErrStore("/build/src/devmgr.cpp", 321);
  EXPECT_FALSE(Err_(44, "device %d failed", 3));
  EXPECT_EQ(probe->errors, errors + 1);
  EXPECT_EQ(probe->lastNumber, 44044);
  EXPECT_STREQ(probe->lastText, "Velim Resource Manager error:device 3 failed");
  EXPECT_EQ(probe->lastLine, 321);
  EXPECT_STREQ(probe->lastFile, "devmgr.cpp");

  // The second report is made without a new ErrStore, so it reuses the devmgr location and changes
  // only the code.
  probe->errResult = true;
  EXPECT_TRUE(Err_(45, "x")) << "Err_ gives the client's answer";
  EXPECT_EQ(probe->lastNumber, 44045) << "the location stays until the next ErrStore";
}

// Warnings have a counter and a text prefix of their own but share the numbering of errors.
TEST_F(Reports, WarningPrefixAndCaseInsensitiveSource) {
  int warnings = probe->warnings;
  ErrStore("DEVMGR", 1);
  Warn_(44, "careful");
  EXPECT_EQ(probe->warnings, warnings + 1);
  EXPECT_EQ(probe->lastNumber, 44044);
  EXPECT_STREQ(probe->lastText, "Velim Resource Manager warning:careful");
}

// The first report uses up the monitor while the location stays, so a monitor must be stored again
// for every report that should carry it.
TEST_F(Reports, MonitorGoesWithOneReportOnly) {
  CDevMonitor monitor;
  ErrStore("dev", 1);
  ErrStore(&monitor);
  Err_(1, "first");
  EXPECT_EQ(probe->lastMonitor, &monitor);
  Err_(2, "second");
  EXPECT_EQ(probe->lastMonitor, nullptr);
}

// The limit of 1023 characters includes the prefix: "Velim Resource Manager error:" takes 29,
// which leaves 994 of the 3000.
TEST_F(Reports, LongTextIsCutAndTerminated) {
  ErrStore("dev", 1);
  std::string longText(3000, 'x');
  Err_(1, "%s", longText.c_str());
  std::string text = probe->lastText;
  EXPECT_EQ(text.size(), 1023u);
  EXPECT_EQ(text.rfind("Velim Resource Manager error:xxx", 0), 0u);
}

// expected is a std::string because the Win32 case builds its text at run time with Win32Suffix.
struct PrefixCase {
  const char* name;
  DWORD lastError;
  bool (*report)();
  std::string expected;
};

// Reports already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class PrefixedReports : public Reports, public ::testing::WithParamInterface<PrefixCase> {};

// The percent signs in the cases must arrive unchanged: ApiErr_ takes its text as it is, and the
// others format once, so a "%d" inside an argument is not expanded later. Code 7 on base 42000
// gives 42007.
TEST_P(PrefixedReports, FinishedTextIsNotFormattedAgain) {
  const PrefixCase& c = GetParam();
  ErrStore("dev", 1);
  SetLastError(c.lastError);
  EXPECT_FALSE(c.report());
  EXPECT_EQ(probe->lastText, c.expected);
  EXPECT_EQ(probe->lastNumber, 42007);
}

// Builds the ending expected for a Win32 error, such as " 2(0x2)='...'" for code 2. Carriage
// returns are dropped, line feeds become spaces, and trailing spaces and full stops are trimmed,
// so "Not found.\r\n" would become "Not found".
std::string Win32Suffix(DWORD code) {
  std::string text;
  for (char ch : plat::WinErrorText(code))
    if (ch != '\r') text += ch == '\n' ? ' ' : ch;
  while (!text.empty() && (text.back() == ' ' || text.back() == '.')) text.pop_back();
  // The longest head, for a code of ten decimal and eight hex digits, is 25 characters plus the
  // terminator.
  char head[32];
  std::snprintf(head, sizeof head, " %u(0x%x)='", code, code);
  return head + text + "'";
}

// With a last error of 0 the Win32 report has no suffix. The closing lambda turns name into part
// of the test's name, so it must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Prefixes, PrefixedReports,
    ::testing::Values(PrefixCase{"Api", 0, [] { return ApiErr_(7, "R4DxMedia3 100%d "); },
                                 "Velim Resource Manager error:API:R4DxMedia3 100%d "},
                      PrefixCase{"Stl", 0, [] { return StlErr_(7, "caught %s", "bad_alloc"); },
                                 "Velim Resource Manager error:STL:caught bad_alloc"},
                      PrefixCase{"Win32WithoutError", 0,
                                 [] { return Win32Err_(7, "open(%s)", "a%d.txt"); },
                                 "Velim Resource Manager error:Win32:open(a%d.txt)"},
                      PrefixCase{"Win32WithError", 2, [] { return Win32Err_(7, "open(%s)", "f"); },
                                 "Velim Resource Manager error:Win32:open(f)" + Win32Suffix(2)}),
    [](const ::testing::TestParamInfo<PrefixCase>& info) { return info.param.name; });

// Win32Err_ reads the last error after ErrStore has run, so ErrStore must leave it alone or the
// report would describe the wrong failure.
TEST_F(Reports, ErrStoreKeepsLastError) {
  SetLastError(5);
  EXPECT_FALSE(ErrStore("dev", 9));
  EXPECT_EQ(GetLastError(), 5u);
}

}  // namespace
