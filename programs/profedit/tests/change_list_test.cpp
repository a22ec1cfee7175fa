// The change list, the merge, the summary and the progress file, over files
// in a working folder (no configurator run).
#include <gtest/gtest.h>

#include "change_list.h"
#include "configurator_run.h"
#include "file_helpers.h"
#include "profile_files.h"
#include "profile_fixture.h"
#include "profile_lines.h"
#include "summary.h"
#include "testing/file_size_limit.h"

namespace profedit_test {
namespace {

using profedit::kChangeList;
using profedit::kMergeFile;
using profedit::kProfileText;
using profedit::kScanBaseline;

class ChangeList : public ProfileFolder {};

// Here delta is the exact content expected in the change list: lines only the profile has, then
// lines only the scan has, marked with '-'.
struct DeltaCase {
  const char* name;
  std::string profile;
  std::string scan;
  std::string delta;
};

class ChangeListCases : public ChangeList, public testing::WithParamInterface<DeltaCase> {};

TEST_P(ChangeListCases, WrittenFromProfileAndBaseline) {
  const DeltaCase& c = GetParam();
  Write(kProfileText, c.profile);
  Write(kScanBaseline, c.scan);
  // On failure the texts of the message boxes are printed, which name the reason.
  ASSERT_TRUE(profedit::CreateChangeList()) << testing::PrintToString(BoxTexts());
  EXPECT_EQ(Read(kChangeList), c.delta);
}

// A changed value shows up as two lines: \B=9 is missing from the scan and \B=2 from the profile,
// giving "\B=9" and "-\B=2". Position, case and line ends do not count as differences, but a line
// that is written keeps the line end it had in its source, as the CR LF case shows.
INSTANTIATE_TEST_SUITE_P(
    Lines, ChangeListCases,
    testing::Values(
        DeltaCase{"ChangedValue", "\\A=1\n\\B=9\n\\C=3\n", "\\A=1\n\\B=2\n\\C=3\n", "\\B=9\n-\\B=2\n"},
        DeltaCase{"DeletedLine", "\\A=1\n\\C=3\n", "\\A=1\n\\B=2\n\\C=3\n", "-\\B=2\n"},
        DeltaCase{"AddedLine", "\\A=1\n\\N=5\n", "\\A=1\n", "\\N=5\n"},
        DeltaCase{"LastLineWithoutLineEnd", "\\A=1\n\\B=2", "\\A=1\r\n\\B=2\r\n", ""},
        DeltaCase{"CaseIgnored", "\\techs[x]\\a=1\n", "\\Techs[X]\\A=1\n", ""},
        DeltaCase{"MovedLineIsNoChange", "\\B=2\n\\A=1\n", "\\A=1\n\\B=2\n", ""},
        DeltaCase{"StampsNeverCount", "\\VelimBuildDate=new\n\\ScanDateTime=now\n\\A=1\n",
                  "\\VelimBuildDate=old\n\\scandatetime=then\n\\A=1\n", ""},
        DeltaCase{"LineEndsKept", "\\A=7\r\n", "\\A=1\r\n", "\\A=7\r\n-\\A=1\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Of the baseline only \A=1 survives, since "-\b=2" removes \B=2 despite its case and "-\C=3"
// removes \C=3. The added lines \B=9 and \N=5 follow in the order of the change list.
TEST_F(ChangeList, MergeDropsRemovedLinesAndAddsNewOnesLast) {
  Write(kScanBaseline, "\\A=1\n\\B=2\n\\C=3\n");
  Write(kChangeList, "\\B=9\n-\\b=2\n-\\C=3\n\\N=5\n");
  ASSERT_TRUE(profedit::WriteMergeFile());
  EXPECT_EQ(Read(kMergeFile), "\\A=1\n\\B=9\n\\N=5\n");
}

TEST_F(ChangeList, MissingBaselineIsToldAndNothingWritten) {
  Write(kProfileText, "\\A=1\n");
  EXPECT_FALSE(profedit::CreateChangeList());
  ASSERT_EQ(boxes().size(), 1u);
  // Only the start is compared, because the system's own error text follows it.
  EXPECT_TRUE(BoxTexts()[0].starts_with("CreateDeltaFile: Cannot open file ProfileScan.txt. ")) << BoxTexts()[0];
  EXPECT_FALSE(Exists(kChangeList));
}

// More lines than the table holds: refused with a message naming the file,
// never cut, and the old change list stays.
TEST_F(ChangeList, FileOfTooManyLinesIsRefused) {
  std::string big;
  // The <= makes one line more than the limit: K0 to K262143 are 262144 lines.
  for (std::size_t i = 0; i <= profedit::kMaxProfileLines; ++i) big += "\\K" + std::to_string(i) + "=1\n";
  Write(kProfileText, big);
  Write(kScanBaseline, "\\A=1\n");
  Write(kChangeList, "\\old=1\n");
  EXPECT_FALSE(profedit::CreateChangeList());
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(BoxTexts()[0], "The file 'profcli.txt' holds more than 262143 lines. It was not used.");
  EXPECT_EQ(Read(kChangeList), "\\old=1\n");
  // Now the baseline is the long file, and the short change list leaves it as the only reason for
  // the merge to refuse.
  Write(kScanBaseline, big);
  Write(kChangeList, "-\\A=1\n");
  EXPECT_FALSE(profedit::WriteMergeFile());
  EXPECT_FALSE(Exists(kMergeFile));
}

// The TechType and DevName lines add nothing. The build text ends with two line feeds and the scan
// date starts with another, hence the two empty lines between them. TechCount comes before
// ToneCount because the listing has them so.
TEST_F(ChangeList, SummaryFollowsTheListing) {
  Write(kProfileText,
        "\\VelimBuildDate=Resource Manager Built Nov  6 2006 13:22:19\n\\ScanDateTime=11/16/2006 13:22:19\n"
        "\\TechCount=2\n\\ToneCount=3\n\\TechTypes[0]\\TechType=R4DxMedia\n\\Techs[R4DxMedia]\\DevCount=4\n"
        "\\Techs[R4DxMedia]\\Devs[0]\\DevName=dxxxB1C1\n");
  profedit::WriteSummary();
  EXPECT_EQ(Read(profedit::kSummaryFile),
            "Resource Manager Built Nov  6 2006 13:22:19\n\n"
            "\nScan Date and Time = 11/16/2006 13:22:19\n\n"
            "TechCount\t2\nToneCount\t3\nR4DxMedia\t4\tResource(s) Found\n");
}

// A listing that cannot be read is told and leaves the summary there was.
TEST_F(ChangeList, SummaryStaysWhenTheListingCannotBeRead) {
  // No profcli.txt is written here, so opening the listing fails.
  Write(profedit::kSummaryFile, "R4DxMedia\t4\tResource(s) Found\n");
  profedit::WriteSummary();
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_TRUE(BoxTexts()[0].starts_with("Could not open the file 'profcli.txt' to create summary. ")) << BoxTexts()[0];
  EXPECT_EQ(Read(profedit::kSummaryFile), "R4DxMedia\t4\tResource(s) Found\n");
}

// A run's output that the error log cannot take (a full disk) is told, as
// a log that cannot be opened is.
TEST_F(ChangeList, AppendTheDiskCannotTakeIsTold) {
  // Both files are written before the limit applies; adding 4096 bytes to the log would take it
  // well past 1024.
  Write(profedit::kProgressFile, std::string(4096, 'p'));
  Write(profedit::kErrorLog, "earlier\n");
  {
    // The inner block confines the limit to the append, so the checks after it run without one.
    qeltest::FileSizeLimit limit(1024);
    EXPECT_FALSE(profedit::AppendFile(profedit::kProgressFile, profedit::kErrorLog));
  }
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_TRUE(BoxTexts()[0].starts_with("Unable to append file 'ProfileProgress.txt' to 'profcli.log'. ")) << BoxTexts()[0];
  // The message must also carry the system's reason, not just the file names.
  EXPECT_NE(BoxTexts()[0].find("The file size exceeds the limit"), std::string::npos) << BoxTexts()[0];
}

TEST_F(ChangeList, ProgressShowsWholeLinesUntilTheRunEnds) {
  // "thr" has no line end yet, so it is held back while the run may still be writing it.
  Write(profedit::kProgressFile, "one\r\ntwo\nthr");
  std::size_t shown = 0;
  EXPECT_EQ(profedit::ReadNewProgressLines(shown, false), (std::vector<std::string>{"one", "two"}));
  // 'shown' now stands at 2, so reading the unchanged file again returns nothing.
  EXPECT_TRUE(profedit::ReadNewProgressLines(shown, false).empty());
  Write(profedit::kProgressFile, "one\r\ntwo\nthree\nfour");
  // With the run ended, the two lines already shown are skipped and "four" is returned although it
  // has no line end.
  EXPECT_EQ(profedit::ReadNewProgressLines(shown, true), (std::vector<std::string>{"three", "four"}));
  EXPECT_EQ(shown, 4u);
}

}  // namespace
}  // namespace profedit_test
