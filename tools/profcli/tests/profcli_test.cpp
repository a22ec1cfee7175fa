// profcli run as the profile editor runs it: switches, exit codes, profile
// text read and listed, the scan, and damaged input.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "testing/tool_run.h"

namespace {

namespace fs = std::filesystem;
using qeltest::ReadFile;
using qeltest::RunTool;
using qeltest::ToolRun;
using qeltest::WriteFile;

// Compared whole with standard output in the exact cases, so every blank and line end in this text
// counts.
const char* const kUsage =
    "\nCommand-line options:\n\n"
    "-S         Scan devices (Profile is deleted and re-built)\n"
    "-L         List Profile to \"profedit.txt\"\n"
    "-D         Delete Profile\n"
    "-C <file>  Copies keys from file to Profile\n"
    "-I         Update Profile as for -C, filename(s) are taken from the\n"
    "             [ProfileIncludeFiles] section of \"Velim.INI\"\n"
    "-F <file>  Reads file, lists to standard output\n"
    "-K         Keys shown as integers when listing (default is symbolic names)\n\n"
    "For -F and -C, <file> is the name of file which must contain Profile keys\n"
    "and values in same format as produced by -L. Both integer and symbolic key\n"
    "names may be used.\n";

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Gives each test its own directory holding a configuration, a run directory and the working
// files. The tool finds the first two through environment variables, so the profile, the listing
// and the log of a test all stay under dir_ and vanish with it.
class Profcli : public ::testing::Test {
 protected:
  void SetUp() override {
    // The name leaves out the suite, so two suites with equally named tests would ask for the same
    // directory.
    dir_ = qeltest::FreshDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_ / "win");
    fs::create_directories(dir_ / "run");
    // Replaces the mode instead of adding to it, which leaves access for the owner alone whatever
    // the umask was.
    fs::permissions(dir_ / "run", fs::perms::owner_all);
    SetIni("");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Each call supplies the complete file, so sections given in an earlier call are gone. The extra
  // text lands behind the [WaveDevice] entries and therefore has to begin with a section heading
  // of its own.
  void SetIni(const std::string& extra) {
    WriteFile(dir_ / "win" / "Velim.INI", "[Profile]\nPath=profile\n[WaveDevice]\nBackend=file\nOutputFile=" +
                                              (dir_ / "out.wav").string() + "\n" + extra);
  }
  // The tool works in dir_, which is why tests can pass bare names such as in.txt and find its
  // output beside them.
  ToolRun Run(const std::vector<std::string>& args) {
    return RunTool("profcli", args, dir_,
                   {.env = {"QEL_WINDIR=" + (dir_ / "win").string(), "QEL_RUNDIR=" + (dir_ / "run").string()}});
  }
  // Merges 'text' into a new profile and lists it.
  ToolRun MergeAndList(const std::string& text, std::vector<std::string> extra = {}) {
    // With -d the old keys go first, so the listing shows nothing but the merged text. Although -l
    // stands before -c here, the listing shows the result of the merge: the order of the switches
    // is not the order of the work.
    WriteFile(dir_ / "in.txt", text);
    std::vector<std::string> args{"-d", "-l", "-c", "in.txt"};
    args.insert(args.end(), extra.begin(), extra.end());
    return Run(args);
  }
  // An empty string stands for a listing without keys as well as for no listing at all; the tests
  // do not tell the two apart.
  std::string Listing() { return ReadFile(dir_ / "profcli.txt"); }
  // Joins both profile files, so one comparison notices a change in either the keys or the
  // strings.
  std::string ProfileBytes() {
    return ReadFile(dir_ / "win" / "profile" / "Profile.bin") + "|" + ReadFile(dir_ / "win" / "profile" / "Profile.str");
  }

  fs::path dir_;
};

struct ArgsCase {
  const char* name;
  std::vector<std::string> args;
  int code;
  std::string out;  // the whole standard output when exact, else a part of it
  bool exact;
};

// Takes the fixture and the parameter interface separately, so plain TEST_F tests can go on using
// Profcli without a parameter.
class ProfcliArgs : public Profcli, public ::testing::WithParamInterface<ArgsCase> {};

TEST_P(ProfcliArgs, ExitCodeAndMessage) {
  const ArgsCase& c = GetParam();
  // Needed by the case that merges a file called "-l"; written for all cases because the body is
  // shared.
  WriteFile(dir_ / "-l", "\\TechCount=2\n");
  ToolRun r = Run(c.args);
  EXPECT_EQ(r.code, c.code) << r.out << r.err;
  if (c.exact)
    EXPECT_EQ(r.out, c.out);
  else
    EXPECT_TRUE(Has(r.out, c.out)) << r.out;
}

// Case and the leading '-' or '/' make no difference, so "-L" with "/l" is one option given twice.
// Repeating -d is allowed, while repeating -s, -l or -c is an error. Only the first letter selects
// the option, so "-delete" works as -d, but an unknown option is reported with its full text.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, ProfcliArgs,
    ::testing::Values(
        ArgsCase{"NoArguments", {}, 1, kUsage, true},
        ArgsCase{"Help", {"-?"}, 0, kUsage, true},
        ArgsCase{"HelpAfterList", {"-l", "-?"}, 0, kUsage, true},
        ArgsCase{"ScanTwice", {"-s", "-s"}, 1, "ERROR: -s option specified twice\n", true},
        ArgsCase{"ListTwice", {"-L", "/l"}, 1, "ERROR: -l option specified twice\n", true},
        ArgsCase{"MergeTwice", {"-c", "a", "-c", "b"}, 1, "ERROR: -c option specified twice\n", true},
        ArgsCase{"DeleteTwice", {"-d", "-d"}, 0, "Done.\n", false},
        ArgsCase{"MergeWithoutFile", {"-c"}, 1, std::string("ERROR: Expected file name in command line\n") + kUsage, true},
        ArgsCase{"ParseWithoutFile", {"-l", "-f"}, 1, std::string("ERROR: Expected file name in command line\n") + kUsage, true},
        ArgsCase{"NotASwitch", {"x"}, 1, kUsage, true},
        ArgsCase{"UnknownLetter", {"-xyz"}, 1, std::string("ERROR: Unrecognized option -xyz\n") + kUsage, true},
        ArgsCase{"LongSwitchCountsItsLetter", {"-delete"}, 0, "Done.\n", false},
        ArgsCase{"MergeFileNamedLikeASwitch", {"-c", "-l"}, 0, "Merging '-l'\n", false}),
    [](const auto& info) { return info.param.name; });

// In both runs -l comes first and is valid, yet neither file appears: the whole command line is
// judged before any output is created.
TEST_F(Profcli, HelpAndErrorsTouchNoFiles) {
  EXPECT_EQ(Run({"-l", "-?"}).code, 0);
  EXPECT_EQ(Run({"-l", "-q"}).code, 1);
  EXPECT_FALSE(fs::exists(dir_ / "profcli.txt"));
  EXPECT_FALSE(fs::exists(dir_ / "profcli.log"));
}

TEST_F(Profcli, MergeFileNamedLikeASwitchDoesNotList) {
  // The argument after -c is taken as a file name even when it looks like a switch. The first run
  // therefore merges without listing, and the second run lists to prove that the merge did happen.
  WriteFile(dir_ / "-l", "\\TechCount=2\n");
  ASSERT_EQ(Run({"-c", "-l"}).code, 0);
  EXPECT_EQ(Listing(), "");
  ASSERT_EQ(Run({"-l"}).code, 0);
  EXPECT_EQ(Listing(), "\\TechCount=2\n");
}

struct LineCase {
  LineCase(const char* n, std::string t, std::string l, std::vector<std::string> e = {})
      : name(n), text(std::move(t)), listing(std::move(l)), extra(std::move(e)) {}
  const char* name;
  std::string text;
  std::string listing;  // after a successful merge
  std::vector<std::string> extra;
};

// One row is one merge into an empty profile. The listing is compared whole, so a key that should
// not have been stored fails the test too.
class ProfcliLines : public Profcli, public ::testing::WithParamInterface<LineCase> {};

TEST_P(ProfcliLines, MergedAndListed) {
  const LineCase& c = GetParam();
  ToolRun r = MergeAndList(c.text, c.extra);
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(Listing(), c.listing);
}

// This is the spelling the listing uses, so it serves as input and as expected output alike.
const std::string kDev0 = "\\Techs[R4DxMedia]\\Devs[0]\\";

// Input spelled in other ways must come out in the listing's own spelling. "+=" writes only to a
// key that exists and "-=" only to one that is missing: from 1, "+=5" gives 5, and "-=7" then
// changes nothing. With -k or -K the listing is numeric, and an enum value may also be read as a
// number. There, Techs[R4DxMedia] becomes 4\0x800007d2 and Devs[0] becomes 5\0x80000000, followed
// by the key and its value.
INSTANTIATE_TEST_SUITE_P(
    Text, ProfcliLines,
    ::testing::Values(
        LineCase{"ValueMayHoldEquals", kDev0 + "DevName=a=b\n", kDev0 + "DevName=a=b\n"},
        LineCase{"NamesIgnoreCase", "\\techs[r4dxmedia]\\devs[0]\\devname=x\n", kDev0 + "DevName=x\n"},
        LineCase{"NamesWithPrefixes", "\\REGID_Techs[TECHTYPE_R4DxMedia]\\Devs[0]\\REGID_DevName=x\n",
                 kDev0 + "DevName=x\n"},
        LineCase{"DoubledSeparators", "\\\\Techs[R4DxMedia]\\\\Devs[0]\\DevName=x\n", kDev0 + "DevName=x\n"},
        LineCase{"SignAloneIsZero", kDev0 + "BoardIndex=-\n", kDev0 + "BoardIndex=0\n"},
        LineCase{"PlusSign", kDev0 + "BoardIndex=+12\n", kDev0 + "BoardIndex=12\n"},
        LineCase{"DecimalPointIsText", kDev0 + "DevName=1.5\n", kDev0 + "DevName=1.5\n"},
        LineCase{"BoolAnyCase", kDev0 + "UnlistenIsSupported=TRUE\n", kDev0 + "UnlistenIsSupported=True\n"},
        LineCase{"EmptyValue", kDev0 + "DevName=\n", kDev0 + "DevName=\n"},
        LineCase{"TrailingBlanksCut", kDev0 + "DevName=x \t\r\n", kDev0 + "DevName=x\n"},
        LineCase{"EnumByName", kDev0 + "ListenType=Free\n", kDev0 + "ListenType=Free\n"},
        LineCase{"RegTypeNamesOfDataType", kDev0 + "AutoOpenParams[0]\\AutoOpenParamDataType=Int\n",
                 kDev0 + "AutoOpenParams[0]\\AutoOpenParamDataType=Int\n"},
        LineCase{"CallControlLibrary", kDev0 + "R4GcCCLibName=GC_ISDN_LIB\n", kDev0 + "R4GcCCLibName=GC_ISDN_LIB\n"},
        LineCase{"RootKey", "\\TechCount=2\n", "\\TechCount=2\n"},
        LineCase{"CommentsAndBlankLines", "#\\TechCount=3\n \t \n\n", ""},
        LineCase{"LineFeedOnlyFile", "\\TechCount=2\n\\ScanDateTime=11/16/2006 13:22:19\n",
                 "\\TechCount=2\n\\ScanDateTime=11/16/2006 13:22:19\n"},
        LineCase{"IfExistsOnMissingKey", "\\Techs[R4DxMedia]\\DevCount+=5\n", ""},
        LineCase{"IfExistsAndIfMissing",
                 "\\Techs[R4DxMedia]\\DevCount=1\n\\Techs[R4DxMedia]\\DevCount+=5\n\\Techs[R4DxMedia]\\DevCount-=7\n",
                 "\\Techs[R4DxMedia]\\DevCount=5\n"},
        LineCase{"IfMissingOnMissingKey", "\\Techs[R4DxMedia]\\DevCount-=7\n", "\\Techs[R4DxMedia]\\DevCount=7\n"},
        LineCase{"NumbersWithoutSymbols", kDev0 + "ListenType=1\n", "4\\0x800007d2\\5\\0x80000000\\900\\1\n", {"-k"}},
        LineCase{"IntegerListing", kDev0 + "DevName=dxxxB1C1\n", "4\\0x800007d2\\5\\0x80000000\\1\\dxxxB1C1\n", {"-K"}}),
    [](const auto& info) { return info.param.name; });

struct ErrorCase {
  const char* name;
  std::string text;
  std::string report;  // a part of the reader's report
  int line;
};

class ProfcliErrors : public Profcli, public ::testing::WithParamInterface<ErrorCase> {};

// The directory is new, so a missing Profile.bin means that the failed merge saved nothing, not
// even the good lines before the bad one. "Done." must be absent as well, since it is the mark of
// success.
TEST_P(ProfcliErrors, ReportedWithLineAndNothingSaved) {
  const ErrorCase& c = GetParam();
  ToolRun r = MergeAndList(c.text);
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_TRUE(Has(r.out, c.report)) << r.out;
  EXPECT_TRUE(Has(r.out, "Error occured on line " + std::to_string(c.line) + " (1000 ")) << r.out;
  EXPECT_FALSE(Has(r.out, "Done.")) << r.out;
  EXPECT_FALSE(fs::exists(dir_ / "win" / "profile" / "Profile.bin"));
  EXPECT_EQ(Listing(), "") << "no listing after a failed merge";
}

const std::string kGood = "\\TechCount=1\n#comment\n\n\\TechTypes[0]\\TechType=R4DxMedia\n\\Techs[R4DxMedia]\\DevCount=1\n"
                          "\\Techs[R4DxMedia]\\Devs[0]\\DevName=dxxxB1C1\n";

// Fifteen names plus DevCount make 16 levels, beyond the limit of 14 that the report quotes.
std::string DeepLine() {
  std::string s;
  for (int i = 0; i < 15; ++i) s += "\\Techs";
  return s + "\\DevCount=1\n";
}

// The first 18 characters of kDev0 are "\Techs[R4DxMedia]\", which lets BadIndex supply its own
// device index. ListenType=1 fails here because numbers for enum keys need -k. In LineTooLong the
// prefix takes 26 characters and "DevName=" 8, so 2014 x's make a line of 2048, one more than is
// accepted.
INSTANTIATE_TEST_SUITE_P(
    Text, ProfcliErrors,
    ::testing::Values(
        ErrorCase{"BadIndex", kDev0.substr(0, 18) + "Devs[x]\\DevName=y\n", "x is not a valid array index (1000 ", 1},
        ErrorCase{"MissingBracket", "\\Techs[R4DxMedia\\Devs[0]\\DevName=y\n", "Missing ']'", 1},
        ErrorCase{"MissingEquals", kGood + kDev0 + "DevName\n", "Bad OVP file format. Missing '='", 7},
        ErrorCase{"MissingSeparator", "TechCount=3\n", "Bad OVP file format. Missing '\\'", 1},
        ErrorCase{"UnknownKey", "\\TechCounter=3\n", "'TechCounter' is not a valid REGID", 1},
        ErrorCase{"NumberForEnumKey", kDev0 + "ListenType=1\n", "'1' is not a valid LISTENTYPE", 1},
        ErrorCase{"UnknownTechnology", "\\Techs[R5]\\DevCount=1\n", "'R5' is not a valid TECHTYPE", 1},
        ErrorCase{"UnknownCallControlLibrary", kDev0 + "R4GcCCLibName=GC_NONE\n", "Velim Resource Manager error:", 1},
        ErrorCase{"ChangeListLine", "-\\Techs[R4DxMedia]\\DevCount=1\n", "is not a valid REGID", 1},
        ErrorCase{"TooDeep", DeepLine(),
                  "excedes Profile depth max of 14", 1},
        ErrorCase{"LineTooLong", kGood + kDev0 + "DevName=" + std::string(2048 - kDev0.size() - 8, 'x') + "\n",
                  "Text line too long (1000 ", 7}),
    [](const auto& info) { return info.param.name; });

// The other side of the LineTooLong limit: 26 + 8 + 2013 characters make 2047, not counting the
// line feed.
TEST_F(Profcli, LineOfExactly2047CharactersIsRead) {
  const std::string value(2047 - kDev0.size() - 8, 'x');
  ToolRun r = MergeAndList(kDev0 + "DevName=" + value + "\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(Listing(), kDev0 + "DevName=" + value + "\n");
}

// The listed line has 26 + 8 + 1900 = 1934 characters before its line feed, and the key after it
// must still start on a line of its own. DevName is merged first but listed second, so the listing
// follows the profile's order and not the input's.
TEST_F(Profcli, ListedValueLongerThanOneWriteKeepsItsLineEnd) {
  const std::string value(1900, 'v');
  ASSERT_EQ(MergeAndList(kDev0 + "DevName=" + value + "\n\\TechCount=1\n").code, 0);
  EXPECT_EQ(Listing(), "\\TechCount=1\n" + kDev0 + "DevName=" + value + "\n");
}

// The first run needs -k to store numbers that have no name, which also makes its own listing
// numeric. A second run without -k shows the names: an unknown number is spelled out as in
// "Unknown1234" and does not stop the listing.
TEST_F(Profcli, UnknownEnumNumbersAreListedByTheLayersNames) {
  ASSERT_EQ(MergeAndList(kDev0 + "ListenType=1234\n" + kDev0 + "R4GcCCLibName=9\n", {"-k"}).code, 0);
  ASSERT_EQ(Run({"-l"}).code, 0);
  const std::string listing = Listing();
  EXPECT_TRUE(Has(listing, kDev0 + "ListenType=Unknown1234\n")) << listing;
  EXPECT_TRUE(Has(listing, kDev0 + "R4GcCCLibName=CCLIB_Unknown9\n")) << listing;
}

// The value goes in as the number 2 under -k and comes out as Bool once the profile is listed by
// name.
TEST_F(Profcli, StoredDataTypeNumberListsAsProfileTypeName) {
  ASSERT_EQ(MergeAndList(kDev0 + "AutoOpenParams[0]\\AutoOpenParamDataType=2\n", {"-k"}).code, 0);
  ASSERT_EQ(Run({"-l"}).code, 0);
  EXPECT_EQ(Listing(), kDev0 + "AutoOpenParams[0]\\AutoOpenParamDataType=Bool\n");
}

// A run with -f alone adds its lines, in the listing's spelling, behind what profcli.txt already
// holds. With -l the file is started anew: parsed lines come first, then the stored keys.
// TechCount is still 1 there, which proves that the parsed 7 never reached the profile.
TEST_F(Profcli, ParseOnlyPrintsWithoutChangingTheProfile) {
  ASSERT_EQ(MergeAndList("\\TechCount=1\n").code, 0);
  WriteFile(dir_ / "p.txt", "\\techcount=7\n" + kDev0 + "devname=y\n");
  ToolRun r = Run({"-f", "p.txt"});
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "Parsing 'p.txt'\n"));
  EXPECT_EQ(Listing(), "\\TechCount=1\n\\TechCount=7\n" + kDev0 + "DevName=y\n") << "appended";
  ASSERT_EQ(Run({"-l", "-f", "p.txt"}).code, 0);
  EXPECT_EQ(Listing(), "\\TechCount=7\n" + kDev0 + "DevName=y\n\\TechCount=1\n") << "parsed lines, then the listing";
}

// The second merge also runs with -d and fails on its second line, after a good first one. The
// profile files must still match byte for byte, so neither the deletion nor the new TechCount may
// take effect before the whole text has been read.
TEST_F(Profcli, FailedMergeKeepsThePreviousProfileAndLog) {
  ASSERT_EQ(MergeAndList(kGood).code, 0);
  const std::string before = ProfileBytes();
  ToolRun r = MergeAndList("\\TechCount=9\n\\Bad\n");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(ProfileBytes(), before);
  EXPECT_FALSE(Has(ReadFile(dir_ / "profcli.log"), "Merging 'in.txt'")) << "no transcript after a failure";
  ASSERT_EQ(Run({"-l"}).code, 0);
  EXPECT_TRUE(Has(Listing(), "\\TechCount=1\n"));
}

// Files are merged in the order of the section, and an entry starting with '#' is passed over. A
// listed file that does not exist makes the run fail with 1.
TEST_F(Profcli, IncludeFilesFromVelimIni) {
  WriteFile(dir_ / "a.txt", "\\TechCount=3\n");
  WriteFile(dir_ / "b.txt", kDev0 + "DevName=b\n");
  SetIni("[ProfileIncludeFiles]\na.txt\n#skipped.txt\nb.txt\n");
  ToolRun r = Run({"-d", "-i", "-l"});
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "These files are included in Velim.ini [ProfileIncludeFiles]\nMerging 'a.txt'\nMerging 'b.txt'\n"))
      << r.out;
  EXPECT_EQ(Listing(), "\\TechCount=3\n" + kDev0 + "DevName=b\n");
  SetIni("[ProfileIncludeFiles]\nmissing.txt\n");
  EXPECT_EQ(Run({"-i"}).code, 1);
}

TEST_F(Profcli, ScanReportsProgressAndSkippedTechnologies) {
  // Skipped in the order the scanners are registered, not the order listed.
  SetIni("[ProfileExcludeTechnologies]\nWaveMedia\nSimTrunk\nR4DxMedia\nR4FxFax\nSapiTTS\nSapi5TTS\nSapi5VR\nSWVR\nSPVR\n"
         "OsrVR\nR4AgTrunk\nR4GcTrunk\nR4GrtFax\nR4HizTrunk\nR4SiTrunk\n"
         "R4CnfConf\nR4DcbConf\nR4MsConf\nR4MsTrunk\nNu8VR\nNuVR\nNuTTS\nLHTTS\n");
  // SimMedia is the one technology missing from the exclude list that this test accounts for, so
  // it must supply the only result row and the first entry of TechTypes.
  ToolRun r = Run({"-d", "-s", "-l"});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  // The Java speech scanners are built only where a JDK was found.
  const std::string java = Has(r.out, "\nNuVR ") ? "NuVR         technology skipped\nNuTTS        technology skipped\n" : "";
  // Matched as one block, so the heading must stand directly above the first row and no other
  // output may come between the rows. Names are padded to 12 columns: "R4DxMedia" is followed by
  // three blanks of padding and one separator.
  EXPECT_TRUE(Has(r.out, "These technologies are skipped in Velim.ini [ProfileExcludeTechnologies]\n"
                         "R4DxMedia    technology skipped\nR4FxFax      technology skipped\n"
                         "R4AgTrunk    technology skipped\nR4GcTrunk    technology skipped\n"
                         "R4SiTrunk    technology skipped\nR4HizTrunk   technology skipped\n"
                         "R4GrtFax     technology skipped\n"
                         "R4MsTrunk    technology skipped\nR4MsConf     technology skipped\n"
                         "R4DcbConf    technology skipped\nR4CnfConf    technology skipped\n"
                         "WaveMedia    technology skipped\nSimTrunk     technology skipped\n"
                         "SapiTTS      technology skipped\nSapi5TTS     technology skipped\n"
                         "Sapi5VR      technology skipped\nSWVR         technology skipped\n"
                         "SPVR         technology skipped\nOsrVR        technology skipped\n"
                         "Nu8VR        technology skipped\n" +
                             java + "LHTTS        technology skipped\n"))
      << r.out;
  // The SimMedia row follows the opening line at once, so the skipped technologies were all
  // reported before the scan began.
  EXPECT_TRUE(Has(r.out, "\nBegin technology scanning.\nSimMedia     1 Resource found\nTechnology scanning complete.\n\n"))
      << r.out;
  EXPECT_TRUE(Has(r.out, "Creating \"profcli.txt\".\nCreating \"profcli.log\".\n")) << r.out;
  EXPECT_TRUE(r.out.ends_with("Done.\n"));
  const std::string log = ReadFile(dir_ / "profcli.log");
  // The log holds the detailed trace first and a copy of the console messages after it. "Done." is
  // printed to the console only, so finding it in the log is a failure.
  EXPECT_TRUE(Has(log, "** Start scan for SimMedia technology\n")) << log;
  EXPECT_TRUE(Has(log, "** SimMedia 1 Resource found\n\n\n")) << log;
  EXPECT_TRUE(Has(log, "** Skipping technology WaveMedia\n")) << log;
  EXPECT_TRUE(Has(log, "Creating \"profcli.txt\".\n")) << "the transcript follows the trace";
  EXPECT_FALSE(Has(log, "Done.")) << log;
  const std::string listing = Listing();
  // Only the key is checked, because its value changes with the time of the run.
  EXPECT_TRUE(Has(listing, "\\ScanDateTime=")) << listing;
  EXPECT_TRUE(Has(listing, "\\TechTypes[0]\\TechType=SimMedia\n")) << listing;
  EXPECT_TRUE(Has(listing, "\\Techs[SimMedia]\\DevCount=1\n")) << listing;
}

// The speech engines' scanners where none is installed: each warns in the
// log, finds nothing and writes nothing, and the scan succeeds.
TEST_F(Profcli, SpeechScannersWithoutTheirEnginesWarnAndWriteNothing) {
  if (std::getenv("NUANCE")) GTEST_SKIP() << "NUANCE is set: the Nuance 8 client counts as installed";
  // Nu8VR, NuVR, NuTTS and LHTTS are left out of the list so that their scanners really run.
  SetIni("[ProfileExcludeTechnologies]\nWaveMedia\nSimTrunk\nSimMedia\nR4DxMedia\nR4FxFax\nSapiTTS\nSapi5TTS\n"
         "Sapi5VR\nSWVR\nSPVR\nOsrVR\nR4AgTrunk\nR4GrtFax\nR4HizTrunk\nR4SiTrunk\nR4CnfConf\nR4DcbConf\nR4MsConf\n"
         "R4MsTrunk\n");
  // An empty file the loader refuses stands for the missing L&H library.
  const fs::path refusing = dir_ / "nolibs";
  fs::create_directories(refusing);
  WriteFile(refusing / "liblhstts.so", "");
  // Calls RunTool directly because this run needs more environment than Run passes. The two
  // directories have to be repeated here, and JAVA_HOME is emptied so that it names no Java
  // installation.
  ToolRun r = RunTool("profcli", {"-d", "-s", "-l"}, dir_,
                      {.env = {"QEL_WINDIR=" + (dir_ / "win").string(), "QEL_RUNDIR=" + (dir_ / "run").string(),
                               "QEL_LIBPATH=" + refusing.string(), "JAVA_HOME="}});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_TRUE(Has(r.out, "Nu8VR        0 Resources found\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "LHTTS        0 Resources found\n")) << r.out;
  const std::string log = ReadFile(dir_ / "profcli.log");
  EXPECT_TRUE(Has(log, "Nuance not installed")) << log;
  // A row for NuVR shows that the Java scanners are part of this build; elsewhere their messages
  // cannot be expected.
  if (Has(r.out, "\nNuVR ")) {
    EXPECT_TRUE(Has(r.out, "NuVR         0 Resources found\n")) << r.out;
    EXPECT_TRUE(Has(log, "JavaVM not found")) << log;
    EXPECT_TRUE(Has(log, "Nuance SpeechObjects not detected.")) << log;
    EXPECT_TRUE(Has(log, "Nuance Vocalizer not detected.")) << log;
  }
  // This check holds in both builds, since a scanner that is not built leaves no keys either.
  const std::string listing = Listing();
  for (const char* tech : {"Nu8VR", "NuVR", "NuTTS", "LHTTS"})
    EXPECT_FALSE(Has(listing, "\\Techs[" + std::string(tech) + "]")) << tech << "\n" << listing;
}

// A full scan with nothing excluded supplies a large, mixed profile. It is listed by name and by
// number, rebuilt from the named listing alone, and listed both ways again. The numeric comparison
// matters because two different stored values could look alike by name.
TEST_F(Profcli, ListingReadsBackIntoTheSameProfile) {
  ToolRun scan = Run({"-d", "-s", "-l"});
  ASSERT_EQ(scan.code, 0) << scan.out;
  const std::string listing = Listing();
  ASSERT_EQ(Run({"-K", "-l"}).code, 0);
  const std::string numbers = Listing();
  EXPECT_TRUE(Has(numbers, "4\\0x800003e9\\5\\0x80000000\\1\\PhoneSimTrunk\n")) << numbers;
  // Guards against an empty success: a scan that found nothing would also read back unchanged.
  ASSERT_TRUE(Has(listing, "\\Techs[SimTrunk]\\Devs[0]\\"));
  ASSERT_TRUE(Has(listing, "\\Techs[WaveMedia]\\"));
  ToolRun again = MergeAndList(listing);
  ASSERT_EQ(again.code, 0) << again.out;
  EXPECT_EQ(Listing(), listing);
  // Every key with its stored type and value, by number: the same profile,
  // though its string file may hold the texts in another order.
  ASSERT_EQ(Run({"-K", "-l"}).code, 0);
  EXPECT_EQ(Listing(), numbers);
}

// Damaged listings and profile files end with a report, never a crash.
TEST_F(Profcli, DamagedInputEndsWithAnError) {
  // A real scan provides a valid listing and a valid profile file, so the damage starts from input
  // that reaches deep into the readers.
  ASSERT_EQ(Run({"-d", "-s", "-l"}).code, 0);
  const std::string listing = Listing();
  const fs::path bin = dir_ / "win" / "profile" / "Profile.bin";
  const std::string profile = ReadFile(bin);
  // A fixed seed gives the same generator sequence in every run, which helps to repeat a failing
  // round.
  std::mt19937 rng(41);
  // Works on a copy and does one of three things: cuts the text at a random length, overwrites
  // four random bytes, or inserts one byte up to eight times. The text must not be empty, because
  // size() - 1 would wrap around to a huge upper bound.
  auto damage = [&](std::string s) {
    std::uniform_int_distribution<size_t> at(0, s.size() - 1);
    switch (rng() % 3) {
      case 0: s.resize(at(rng)); break;
      case 1:
        for (int i = 0; i < 4; ++i) s[at(rng)] = static_cast<char>(rng());
        break;
      default: s.insert(at(rng), std::string(1 + rng() % 8, static_cast<char>(rng())));
    }
    return s;
  };
  // Each round damages the intact originals again, so faults do not pile up and a failing round
  // can be studied by itself.
  for (int i = 0; i < 8; ++i) {
    WriteFile(dir_ / "fuzz.txt", damage(listing));
    ToolRun r = Run({"-f", "fuzz.txt"});
    // Success is accepted too, since damage may fall inside a value or a comment and leave the
    // text readable. An exit code other than 0 or 1 points to a crash.
    ASSERT_TRUE(r.code == 0 || r.code == 1) << i << " " << r.code << r.err;
    // Only the key file is damaged; its string file stays whole, so offsets and counts in one may
    // no longer fit the other.
    WriteFile(bin, damage(profile));
    r = Run({"-l"});
    ASSERT_TRUE(r.code == 0 || r.code == 1) << i << " " << r.code << r.err;
  }
}

}  // namespace
