// The profile editor's runs of the real configurator over the simulated
// devices: start-up, save with its change list, refresh, recreate, a text
// the configurator rejects, export of saved changes, and the progress list.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QLineEdit>

#include "platform/debug.h"
#include "prof_edit_app.h"
#include "profile_files.h"
#include "profile_fixture.h"
#include "profile_line_op.h"

namespace profedit_test {
namespace {

using profedit::CChildFrame;
using profedit::CProfEditApp;
using profedit::ProfileDoc;
using profedit::SetProfileLine;
using profedit::WindowFile;
using profedit::WindowKind;
using profedit::kChangeList;
using profedit::kErrorLog;
using profedit::kMergeFile;
using profedit::kProfileText;
using profedit::kScanBaseline;
using profedit::kSummaryFile;
using profedit::kWindowFiles;

// Has no "=", so it serves both as the path of the entry and as the start of its whole line.
constexpr char kDev0Name[] = "\\Techs[SimMedia]\\Devs[0]\\DevName";

// A dialog without the list gives no lines instead of crashing, and the caller's checks then fail
// on the empty result.
QStringList ListLines(QWidget* dialog) {
  QStringList lines;
  auto* list = qeltest::find<QListWidget>(dialog, "1011");
  for (int i = 0; list && i < list->count(); ++i) lines << list->item(i)->text();
  return lines;
}

// Closes the next progress dialog once its run has ended; its lines go to 'lines'.
void CloseProgressWhenDone(QStringList* lines = nullptr) {
  // Has to be registered before the run starts, since the call that shows the modal dialog does
  // not return until it is closed. The lines are copied before the click on OK, while the dialog
  // is sure to exist, and 'lines' must live until then.
  qeltest::when_modal([lines](QWidget* dialog) {
    auto* ok = qeltest::find<QPushButton>(dialog, "1");
    ASSERT_TRUE(ok);
    qeltest::wait_for([ok] { return ok->isEnabled(); }, "the run's end", 120000);
    EXPECT_EQ(dialog->windowTitle(), "Scan Complete");
    if (lines) *lines = ListLines(dialog);
    qeltest::click(ok);
  }, 120000);
}

class Runs : public ProfileFolder {
 protected:
  // Started in the empty folder and answered Yes: a scan of the simulated devices.
  void StartWithNewProfile() {
    // The answer and the dialog's closer are both set up first, because InitInstance raises the
    // question and runs the scan before it returns.
    answer_boxes(IDYES);
    CloseProgressWhenDone();
    app_ = std::make_unique<CProfEditApp>(ProgramDir());
    app_->InitInstance();
    // A failed ASSERT leaves only this function, so the tests wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    ASSERT_TRUE(app_->FindWindow(WindowKind::Profile)) << testing::PrintToString(BoxTexts());
    // Drops the start-up question, so that later checks see only the boxes the test itself caused.
    clear_boxes();
  }
  // Looks the window up anew at each call and does not check it, so the Profile window must be
  // open.
  ProfileDoc& Doc() { return *app_->FindWindow(WindowKind::Profile)->Document(); }
  // Finds the first line that starts with 'path', or gives an empty string. This is a plain prefix
  // match: a path ending in "=" names exactly one key, while one without it would also match a
  // longer key name.
  std::string Line(const char* path) {
    for (int row = 0; row < Doc().GetLineCount(); ++row) {
      const std::string text(Doc().LineText(row));
      if (text.starts_with(path)) return text;
    }
    return {};
  }
  // Joins both files of the binary profile, so one comparison notices a change in either.
  std::string ProfileBytes() { return Read("win/profile/Profile.bin") + "|" + Read("win/profile/Profile.str"); }

  std::unique_ptr<CProfEditApp> app_;
};

TEST_F(Runs, StartWithoutProfileCreatesOneOnYes) {
  ASSERT_NO_FATAL_FAILURE(StartWithNewProfile());
  // The simulated board's trunks and voice channels were found.
  EXPECT_EQ(Line("\\Techs[R4AgTrunk]\\DevCount="), "\\Techs[R4AgTrunk]\\DevCount=4");
  EXPECT_EQ(Line("\\Techs[R4DxMedia]\\DevCount="), "\\Techs[R4DxMedia]\\DevCount=4");
  // After a fresh scan the baseline equals the listing, which is why the change list below is
  // empty.
  EXPECT_EQ(Read(kScanBaseline), Read(kProfileText));
  EXPECT_NE(Read(kSummaryFile).find("SimMedia\t1\tResource(s) Found\n"), std::string::npos) << Read(kSummaryFile);
  EXPECT_EQ(Read(kChangeList), "");
  EXPECT_EQ(app_->menuBar()->objectName(), "129");
}

TEST_F(Runs, StartWithoutProfileAnsweredNoLeavesAnEmptyFrame) {
  answer_boxes(IDNO);
  CProfEditApp app(ProgramDir());
  app.InitInstance();
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"No profile was detected. Would you like to create one?"}));
  EXPECT_EQ(app.findChildren<CChildFrame*>().size(), 0);
  EXPECT_EQ(app.menuBar()->objectName(), "101");
  EXPECT_FALSE(Exists(kProfileText));
  app.UpdateCommands();
  for (const WindowFile& f : kWindowFiles)
    EXPECT_EQ(app.Action(f.command)->isEnabled(), f.kind == WindowKind::Profile) << f.title;
}

// A first start in a folder without a listing opens the profile that
// Velim.INI names, when one is there, rather than offering to make one.
TEST_F(Runs, AFirstStartElsewhereOpensTheProfileVelimIniNames) {
  ASSERT_NO_FATAL_FAILURE(StartWithNewProfile());
  // Ends the first editor but keeps its profile under win, where QEL_WINDIR still points. The new
  // current directory has no listing of its own.
  app_.reset();
  std::filesystem::create_directories(dir_ / "elsewhere");
  std::filesystem::current_path(dir_ / "elsewhere");
  CProfEditApp app(ProgramDir());
  app.InitInstance();
  EXPECT_TRUE(boxes().empty()) << testing::PrintToString(BoxTexts());
  CChildFrame* profile = app.FindWindow(WindowKind::Profile);
  ASSERT_NE(profile, nullptr);
  // An empty document still counts one line, so only a count above 1 shows that text was loaded.
  EXPECT_GT(profile->Document()->GetLineCount(), 1);
  EXPECT_NE(Read(kProfileText).find("\\Techs[R4DxMedia]\\DevCount=4\n"), std::string::npos) << "listed here";
}

TEST_F(Runs, SavedChangeIsListedAndSurvivesRefresh) {
  ASSERT_NO_FATAL_FAILURE(StartWithNewProfile());
  const std::string old = Line(kDev0Name);
  ASSERT_FALSE(old.empty());
  ASSERT_TRUE(SetProfileLine(Doc(), kDev0Name, std::string(kDev0Name) + "=Renamed"));
  ASSERT_TRUE(app_->SaveProfile()) << testing::PrintToString(BoxTexts());
  // A changed entry takes two lines in the change list: the new line, then the old one with "-" in
  // front.
  EXPECT_EQ(Read(kChangeList), std::string(kDev0Name) + "=Renamed\n-" + old + "\n");
  EXPECT_FALSE(Doc().IsModified());
  EXPECT_EQ(Line(kDev0Name), std::string(kDev0Name) + "=Renamed");

  CloseProgressWhenDone();
  ASSERT_TRUE(app_->OnFileRefresh()) << testing::PrintToString(BoxTexts());
  // The refresh scans the devices again, which alone would bring the old name back; the saved
  // change has to be merged over the new scan.
  EXPECT_NE(Read(kProfileText).find(std::string(kDev0Name) + "=Renamed\n"), std::string::npos);
  EXPECT_EQ(Line(kDev0Name), std::string(kDev0Name) + "=Renamed");
  EXPECT_TRUE(boxes().empty()) << testing::PrintToString(BoxTexts());
}

TEST_F(Runs, DeletedLineStaysAbsentAfterRefresh) {
  ASSERT_NO_FATAL_FAILURE(StartWithNewProfile());
  const std::string path = "\\Techs[R4DxMedia]\\Devs[0]\\Description";
  std::string old;
  for (int row = 0; row < Doc().GetLineCount(); ++row) {
    if (!std::string(Doc().LineText(row)).starts_with(path)) continue;
    old = Doc().LineText(row);
    // Runs from column 0 of this row to column 0 of the next, so the line break goes too and no
    // blank line stays behind. The text is copied first, and the loop stops because the rows below
    // have moved up.
    Doc().DeleteRange(0, row, 0, row + 1);
    break;
  }
  ASSERT_FALSE(old.empty()) << Read(kProfileText);
  Doc().SetModified(true);
  ASSERT_TRUE(app_->SaveProfile()) << testing::PrintToString(BoxTexts());
  // Nothing replaces the deleted line, so the list holds its "-" line alone.
  EXPECT_EQ(Read(kChangeList), "-" + old + "\n");
  CloseProgressWhenDone();
  ASSERT_TRUE(app_->OnFileRefresh());
  EXPECT_EQ(Read(kProfileText).find(old), std::string::npos);
}

TEST_F(Runs, RejectedTextRestoresEverythingAndShowsTheErrorLog) {
  ASSERT_NO_FATAL_FAILURE(StartWithNewProfile());
  ASSERT_TRUE(SetProfileLine(Doc(), kDev0Name, std::string(kDev0Name) + "=Renamed"));
  ASSERT_TRUE(app_->SaveProfile());
  // Taken after a successful save, so the checks below show a return to the last saved state and
  // not merely to the first scan.
  const std::string text = Read(kProfileText), delta = Read(kChangeList), profile = ProfileBytes();
  clear_boxes();

  // No line has this path yet, so the call adds one, with a key that the configurator does not
  // know.
  ASSERT_TRUE(SetProfileLine(Doc(), "\\Techs[SimMedia]\\Devs[0]\\NoSuchKeyAtAll", "\\Techs[SimMedia]\\Devs[0]\\NoSuchKeyAtAll=1"));
  EXPECT_FALSE(app_->SaveProfile());
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"An error was reported. View the 'Error Log' for details.",
                                                  "Changes were not saved."}));
  EXPECT_EQ(Read(kProfileText), text);
  EXPECT_EQ(Read(kChangeList), delta);
  EXPECT_EQ(ProfileBytes(), profile);
  // The window keeps the user's text.
  EXPECT_TRUE(Doc().IsModified());
  EXPECT_FALSE(Line("\\Techs[SimMedia]\\Devs[0]\\NoSuchKeyAtAll").empty());
  CChildFrame* log = app_->FindWindow(WindowKind::ErrorLog);
  ASSERT_TRUE(log);
  std::string shown;
  for (int row = 0; row < log->Document()->GetLineCount(); ++row) shown.append(log->Document()->LineText(row)) += "\n";
  EXPECT_NE(shown.find("Error occured on line "), std::string::npos) << shown;
  EXPECT_NE(shown.find("Merging 'ProfileTemp.txt'"), std::string::npos) << shown;
}

TEST_F(Runs, RefreshWithoutChangesMergesNothing) {
  ASSERT_NO_FATAL_FAILURE(StartWithNewProfile());
  CloseProgressWhenDone();
  ASSERT_TRUE(app_->OnFileRefresh());
  // With an empty change list the refresh has nothing to merge, so it writes no merge file and the
  // listing stays equal to the new baseline.
  EXPECT_FALSE(Exists(kMergeFile));
  EXPECT_EQ(Read(kScanBaseline), Read(kProfileText));
}

TEST_F(Runs, RecreateEmptiesSavedChanges) {
  ASSERT_NO_FATAL_FAILURE(StartWithNewProfile());
  ASSERT_TRUE(SetProfileLine(Doc(), kDev0Name, std::string(kDev0Name) + "=Renamed"));
  ASSERT_TRUE(app_->SaveProfile());
  // Opened before the recreate, so that the line count below shows an open window being reloaded
  // and not just the file being emptied.
  app_->ShowWindowFile(WindowKind::SavedChanges, false, true);
  qeltest::when_modal([](QWidget* dialog) {
    EXPECT_EQ(dialog->windowTitle(), "Recreate Profile");
    // Registered from inside this handler and before the click, because the progress dialog
    // follows once the click has let the recreate go on.
    CloseProgressWhenDone();
    qeltest::click(dialog, "3");
  });
  ASSERT_TRUE(app_->RecreateProfile(true));
  EXPECT_EQ(Read(kChangeList), "");
  EXPECT_EQ(app_->FindWindow(WindowKind::SavedChanges)->Document()->GetLineCount(), 1);
  EXPECT_EQ(Read(kProfileText).find("=Renamed"), std::string::npos);
  EXPECT_NE(Line(kDev0Name), std::string(kDev0Name) + "=Renamed");
}

TEST_F(Runs, ExportOfNoSavedChangesMakesNoFile) {
  ASSERT_NO_FATAL_FAILURE(StartWithNewProfile());
  app_->ShowProfileWindow();
  qeltest::when_modal([](QWidget* dialog) {
    qeltest::click(qeltest::find<QRadioButton>(dialog, "1012"));
    qeltest::find<QLineEdit>(dialog, "1152")->setText("changes.ovp");
    qeltest::click(dialog, "1");
  });
  EXPECT_FALSE(app_->OnFileExport());
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"There are no saved changes to export."}));
  EXPECT_FALSE(Exists("changes.ovp"));
}

TEST_F(Runs, ProgressListShowsTheRunsLinesAndItsFailure) {
  ASSERT_NO_FATAL_FAILURE(StartWithNewProfile());
  QStringList lines;
  CloseProgressWhenDone(&lines);
  ASSERT_TRUE(app_->Runs().RescanProfile(true));
  // Guards the indexing below, since reading past the end of a QStringList is not allowed.
  ASSERT_GE(lines.size(), 3);
  EXPECT_EQ(lines[0], "Scanning Resources");
  EXPECT_TRUE(lines.contains("Begin technology scanning.")) << lines.join("|").toStdString();
  EXPECT_EQ(lines.last(), "Done.");

  QString copied;
  // The locals are captured by reference, which holds because RunConfigurator returns only after
  // the dialog has closed. Lines and clipboard are read before that, in the same state of the
  // list.
  qeltest::when_modal([&](QWidget* dialog) {
    auto* ok = qeltest::find<QPushButton>(dialog, "1");
    qeltest::wait_for([ok] { return ok->isEnabled(); }, "the run's end", 120000);
    lines = ListLines(dialog);
    qeltest::find_action(dialog, "Copy All\tCtrl+C")->trigger();
    copied = QGuiApplication::clipboard()->text();
    qeltest::click(ok);
  }, 120000);
  EXPECT_FALSE(app_->Runs().RunConfigurator({"-q"}, true));
  // The copy ends every line with a newline, the last one included, so two lines a and b give
  // "a\nb\n".
  EXPECT_EQ(copied, lines.join("\n") + "\n");
  ASSERT_GE(lines.size(), 4);
  EXPECT_TRUE(lines.contains("ERROR: Unrecognized option -q")) << lines.join("|").toStdString();
  // A failed run closes its list with three lines: a blank one, the failure and the hint to the
  // log. With 7 lines, mid(4) takes rows 4 to 6.
  EXPECT_EQ(lines.mid(lines.size() - 3),
            (QStringList{"", "** An error occurred creating the profile.", "Please view the log file for more details."}));
  EXPECT_NE(Read(kErrorLog).find("ERROR: Unrecognized option -q"), std::string::npos);
}

}  // namespace
}  // namespace profedit_test
