// The windows over a saved profile text (no configurator run): the View
// items, Edit Multiple IDs through its dialog with undo, the Unsaved Changes
// choice before an export, and import.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QTest>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>

#include "help.h"
#include "help_checks.h"
#include "help_window.h"
#include "installation/installation_values.h"
#include "prof_edit_app.h"
#include "profile_files.h"
#include "profile_fixture.h"
#include "testing/stale_temporaries.h"

namespace profedit_test {
namespace {

using profedit::CChildFrame;
using profedit::CProfEditApp;
using profedit::CProfEditView;
using profedit::HelpPage;
using profedit::WindowKind;
using profedit::kCmdHelp;
using profedit::kCmdArrangeIcons;
using profedit::kCmdNewWindow;
using profedit::kCmdSave;
using profedit::kErrorLog;
using profedit::kHelpEditMultipleIds;
using profedit::kHelpProgram;
using profedit::kProfileText;

// Starts each test with a saved two-technology profile and one unmodified Profile window over it.
class Windows : public ProfileFolder {
 protected:
  void SetUp() override {
    ProfileFolder::SetUp();
    // Has to come before the window is shown, which loads this file.
    Write(kProfileText, TwoTechnologyProfile());
    app_ = std::make_unique<CProfEditApp>(ProgramDir());
    app_->show();
    frame_ = app_->ShowWindowFile(WindowKind::Profile, false, false);
    ASSERT_TRUE(frame_);
  }
  void TearDown() override {
    // The editor goes while its folder is still there and current. Left to the member's
    // destructor, it would outlive both the folder and the base class's cleanup.
    app_.reset();
    ProfileFolder::TearDown();
  }
  // Built from the document and not from the file, so it shows edits that are not saved yet.
  std::string Text() const {
    std::string out;
    for (int row = 0; row < frame_->Document()->GetLineCount(); ++row)
      out.append(frame_->Document()->LineText(row)).append("\n");
    return out;
  }

  std::unique_ptr<CProfEditApp> app_;
  // Belongs to app_, so it must not be used once its window has closed or app_ is gone.
  CChildFrame* frame_ = nullptr;
};

TEST_F(Windows, ViewItemsFollowTheFilesAndWindowsAreFoundAgain) {
  app_->UpdateCommands();
  EXPECT_TRUE(app_->Action(32792)->isEnabled());
  // This item opens the Error Log. It is off while there is no log file, and comes on when the
  // file exists and UpdateCommands has looked again.
  EXPECT_FALSE(app_->Action(32780)->isEnabled());
  Write(kErrorLog, "first\n");
  app_->UpdateCommands();
  EXPECT_TRUE(app_->Action(32780)->isEnabled());
  app_->Action(32780)->trigger();
  CChildFrame* log = app_->FindWindow(WindowKind::ErrorLog);
  ASSERT_TRUE(log);
  EXPECT_EQ(log->windowTitle(), "Error Log");
  EXPECT_TRUE(log->Document()->m_bReadOnly);
  // Shown again: the same window, not reloaded.
  Write(kErrorLog, "second\n");
  app_->Action(32780)->trigger();
  // One Profile and one Error Log window; a third would mean that the log had been opened twice.
  EXPECT_EQ(app_->findChildren<CChildFrame*>().size(), 2);
  EXPECT_EQ(log->Document()->LineText(0), "first");
  // A read-only window has no menu of its own.
  EXPECT_EQ(app_->menuBar()->objectName(), "101");
  app_->ReloadOpenWindows();
  EXPECT_EQ(log->Document()->LineText(0), "second");
  // 129 is the menu bar that goes with a Profile window and 101 the plain one, so the reload ends
  // with the profile's menu although the log was shown last.
  EXPECT_EQ(app_->menuBar()->objectName(), "129");
}

TEST_F(Windows, SaveFollowsTheProfileWindowsChanges) {
  app_->UpdateCommands();
  EXPECT_FALSE(app_->Action(kCmdSave)->isEnabled());
  frame_->View()->setFocus();
  QTest::keyClicks(frame_->View(), "x");
  // UpdateCommands is not called here: the item has to follow the typing by itself, which takes
  // some turns of the event loop.
  EXPECT_TRUE(qeltest::wait_for([this] { return app_->Action(kCmdSave)->isEnabled(); }, "Save enabled"));
  EXPECT_TRUE(app_->findChild<QLabel*>("102")->isEnabled()) << "the Modified pane";
}

TEST_F(Windows, EditMultipleIdsAppliesARangeAndUndoesLineByLine) {
  const std::string before = Text();
  // Set up before OnEditMultipleIds is called, because that call blocks until the handler has
  // closed the dialog.
  qeltest::when_modal([this](QWidget* dialog) {
    EXPECT_EQ(qeltest::find<QComboBox>(dialog, "1000")->currentText(), "Media");
    auto* technology = qeltest::find<QComboBox>(dialog, "1001");
    // With All, the range counts through the technologies in order: 0 to 3 are SimMedia's devices
    // and 4 to 7 are R4DxMedia's. The range 2 to 5 therefore means SimMedia 2 and 3, then
    // R4DxMedia 0 and 1.
    technology->setCurrentIndex(technology->findText("All"));
    qeltest::click(qeltest::find<QRadioButton>(dialog, "1003"));
    qeltest::find<QLineEdit>(dialog, "1004")->setText("2");
    qeltest::find<QLineEdit>(dialog, "1005")->setText("5");
    qeltest::find<QComboBox>(dialog, "1007")->setCurrentText("DevName");
    auto* apply = qeltest::find<QPushButton>(dialog, "3");
    // Apply needs a value, so it is off until one is typed. A successful apply empties the field
    // and so turns it off again.
    EXPECT_FALSE(apply->isEnabled());
    qeltest::type_text(qeltest::find<QLineEdit>(dialog, "1008"), "Changed");
    EXPECT_TRUE(apply->isEnabled());
    qeltest::click(apply);
    EXPECT_FALSE(apply->isEnabled());
    EXPECT_TRUE(qeltest::find<QLineEdit>(dialog, "1008")->text().isEmpty());
    // The value is empty by now, so OK closes the dialog without a further edit, and the four
    // lines below are all there is to undo.
    qeltest::click(dialog, "1");
  });
  EXPECT_EQ(app_->OnEditMultipleIds(), QDialog::Accepted);
  EXPECT_TRUE(boxes().empty()) << testing::PrintToString(BoxTexts());
  const std::string after = Text();
  for (const char* changed : {"\\Techs[SimMedia]\\Devs[2]\\DevName=Changed", "\\Techs[SimMedia]\\Devs[3]\\DevName=Changed",
                              "\\Techs[R4DxMedia]\\Devs[0]\\DevName=Changed", "\\Techs[R4DxMedia]\\Devs[1]\\DevName=Changed"})
    EXPECT_NE(after.find(changed), std::string::npos) << changed;
  // The neighbours just outside the range, SimMedia 1 and R4DxMedia 2, keep their names.
  EXPECT_NE(after.find("\\Techs[SimMedia]\\Devs[1]\\DevName=SimMedia1"), std::string::npos);
  EXPECT_NE(after.find("\\Techs[R4DxMedia]\\Devs[2]\\DevName=R4DxMedia2"), std::string::npos);
  EXPECT_TRUE(frame_->Document()->IsModified());
  // Each changed line is one undo step, taken back last first. After three of the four, only the
  // first one changed, SimMedia 2, is still there.
  for (int i = 0; i < 3; ++i) frame_->View()->OnEditUndo();
  EXPECT_NE(Text().find("\\Techs[SimMedia]\\Devs[2]\\DevName=Changed"), std::string::npos);
  frame_->View()->OnEditUndo();
  EXPECT_EQ(Text(), before);
}

TEST_F(Windows, EditMultipleIdsRefusesARangeEndEqualToTheCount) {
  qeltest::when_modal([](QWidget* dialog) {
    auto* technology = qeltest::find<QComboBox>(dialog, "1001");
    technology->setCurrentIndex(technology->findText("R4DxMedia"));
    qeltest::click(qeltest::find<QRadioButton>(dialog, "1003"));
    qeltest::find<QLineEdit>(dialog, "1004")->setText("1");
    // The four devices are numbered 0 to 3, so 4 is one past the last.
    qeltest::find<QLineEdit>(dialog, "1005")->setText("4");
    qeltest::type_text(qeltest::find<QLineEdit>(dialog, "1008"), "x");
    // OK applies before it closes, and a refused range keeps the dialog open for correction. It
    // takes the Cancel below to end it, which gives Rejected.
    qeltest::click(dialog, "1");
    // Still open: the apply failed.
    EXPECT_TRUE(dialog->isVisible());
    qeltest::click(dialog, "2");
  });
  EXPECT_EQ(app_->OnEditMultipleIds(), QDialog::Rejected);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Invalid high range = 4 for R4DxMedia. Valid range is 1-3."}));
  EXPECT_FALSE(frame_->Document()->IsModified());
}

TEST_F(Windows, ShowAllAvailableNamesOffersEveryKeyName) {
  qeltest::when_modal([](QWidget* dialog) {
    auto* keys = qeltest::find<QComboBox>(dialog, "1007");
    // The profile's devices use just two keys, DevName and BoardIndex.
    EXPECT_EQ(keys->count(), 2);
    qeltest::click(dialog, "1006");
    // The full number of known key names is fixed here, so adding or removing a key means changing
    // it.
    EXPECT_EQ(keys->count(), 1009);
    EXPECT_GE(keys->findText("VelimBuildDate"), 0);
    // Compares each entry with the one before it, hence the start at 1; case is ignored, as in the
    // list's own order.
    for (int i = 1; i < keys->count(); ++i)
      EXPECT_LE(keys->itemText(i - 1).compare(keys->itemText(i), Qt::CaseInsensitive), 0) << i;
    qeltest::click(dialog, "1006");
    EXPECT_EQ(keys->count(), 2);
    qeltest::click(dialog, "2");
  });
  app_->OnEditMultipleIds();
}

TEST_F(Windows, EditMultipleIdsDoesNotOpenWithoutTechnologies) {
  // The window was loaded before this write and still shows two technologies, so the refusal
  // proves that the dialog reads the file on disk.
  Write(kProfileText, "\\TechCount=0\n");
  // -1 means that the dialog never opened, as distinct from QDialog's Accepted and Rejected.
  EXPECT_EQ(app_->OnEditMultipleIds(), -1);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{
                            "Edit Multiple IDs: TechCount entry in profcli.txt is invalid. TechCount=0. Cannot edit keys."}));
}

TEST_F(Windows, DiscardBeforeExportWritesTheWindowsText) {
  frame_->Document()->InsertText(0, 0, "\\Techs[SimMedia]\\Devs[0]\\Description=typed\n");
  frame_->Document()->SetModified(true);
  qeltest::when_modal([](QWidget* unsaved) {
    EXPECT_EQ(unsaved->windowTitle(), "Unsaved Changes");
    // Registered while Unsaved Changes is still up, because the export dialog appears as soon as
    // the click below has closed it.
    qeltest::when_modal([](QWidget* exportDialog) {
      qeltest::find<QLineEdit>(exportDialog, "1152")->setText("whole.ovp");
      qeltest::click(exportDialog, "1");
    });
    qeltest::click(unsaved, "3");
  });
  EXPECT_TRUE(app_->OnFileExport()) << testing::PrintToString(BoxTexts());
  // Discard gives up the save but not the text: the export holds the typed line, the saved profile
  // does not, and the document no longer counts as modified.
  EXPECT_EQ(Read("whole.ovp"), Text());
  EXPECT_FALSE(frame_->Document()->IsModified());
  EXPECT_EQ(Read(kProfileText), TwoTechnologyProfile());
}

TEST_F(Windows, CancelInUnsavedChangesStopsTheExport) {
  frame_->Document()->SetModified(true);
  qeltest::when_modal([](QWidget* unsaved) { qeltest::click(unsaved, "2"); });
  // No handler is set for an export dialog, since Cancel has to end the command before one opens.
  EXPECT_FALSE(app_->OnFileExport());
  EXPECT_TRUE(frame_->Document()->IsModified());
}

TEST_F(Windows, ClosingAModifiedProfileWindowAsksFirst) {
  frame_->Document()->SetModified(true);
  qeltest::when_modal([](QWidget* unsaved) { qeltest::click(unsaved, "2"); });
  // Cancel makes the window refuse to close, and the pointer is still good for the second try.
  EXPECT_FALSE(frame_->close());
  ASSERT_EQ(app_->FindWindow(WindowKind::Profile), frame_);
  qeltest::when_modal([](QWidget* unsaved) { qeltest::click(unsaved, "3"); });
  EXPECT_TRUE(frame_->close());
  // An accepted close does not remove the window at once, so the test handles events until it can
  // no longer be found. frame_ is not touched after this.
  qeltest::wait_for([this] { return !app_->FindWindow(WindowKind::Profile); }, "the window to go");
  EXPECT_EQ(Read(kProfileText), TwoTechnologyProfile());
}

// New Window shows the profile twice: both windows edit one text, and only
// the last to close asks about its changes.
TEST_F(Windows, NewWindowIsASecondViewOfTheDocument) {
  app_->UpdateCommands();
  app_->Action(kCmdNewWindow)->trigger();
  auto frames = app_->findChildren<CChildFrame*>();
  ASSERT_EQ(frames.size(), 2);
  // Picks whichever frame is not the first one, so the order of the children does not matter.
  CChildFrame* second = frames[0] == frame_ ? frames[1] : frames[0];
  EXPECT_EQ(second->Document(), frame_->Document());
  // The numbers are there only while the document has more than one window; the plain title
  // returns below when the second has gone.
  EXPECT_EQ(frame_->windowTitle(), "Profile:1");
  EXPECT_EQ(second->windowTitle(), "Profile:2");
  EXPECT_EQ(app_->ActiveFrame(), second);
  EXPECT_EQ(app_->menuBar()->objectName(), "129");
  second->View()->setFocus();
  QTest::keyClicks(second->View(), "x");
  EXPECT_TRUE(frame_->Document()->IsModified());
  EXPECT_EQ(Text().front(), 'x');
  EXPECT_TRUE(second->close()) << "another window still shows the changes";
  qeltest::wait_for([&] { return app_->findChildren<CChildFrame*>().size() == 1; }, "the second window to go");
  EXPECT_EQ(frame_->windowTitle(), "Profile");
  EXPECT_TRUE(BoxTexts().empty());
  // This is now the last window on the changed text, so closing it has to ask, where closing the
  // second one did not.
  qeltest::when_modal([](QWidget* unsaved) { qeltest::click(unsaved, "2"); });
  EXPECT_FALSE(frame_->close());
}

// Arrange Icons lines the minimised windows up along the bottom; F6 and
// Shift+F6 go to the next and the previous window.
TEST_F(Windows, ArrangeIconsAndPaneKeys) {
  Write(kErrorLog, "log\n");
  CChildFrame* log = app_->ShowWindowFile(WindowKind::ErrorLog, false, true);
  ASSERT_TRUE(log);
  ASSERT_TRUE(QTest::qWaitForWindowActive(app_.get()));
  QTest::keyClick(app_.get(), Qt::Key_F6);
  // The log was opened last and is active, so with two windows F6 reaches the profile and Shift+F6
  // leads back to the log.
  EXPECT_EQ(app_->ActiveFrame(), frame_);
  QTest::keyClick(app_.get(), Qt::Key_F6, Qt::ShiftModifier);
  EXPECT_EQ(app_->ActiveFrame(), log);
  QWidget* area = app_->centralWidget();
  for (CChildFrame* f : {frame_, log}) {
    f->showMinimized();
    // Both icons are put on the same spot, so they overlap and lie off the bottom edge until
    // Arrange Icons moves them.
    f->move(40, 40);
  }
  app_->Action(kCmdArrangeIcons)->trigger();
  const int bottom = static_cast<QMdiArea*>(area)->viewport()->height();
  // QRect's bottom() is the last row inside the rectangle, one less than top plus height, so 1 is
  // added to compare it with the viewport's height.
  EXPECT_EQ(frame_->geometry().bottom() + 1, bottom);
  EXPECT_EQ(log->geometry().bottom() + 1, bottom);
  EXPECT_FALSE(frame_->geometry().intersects(log->geometry()));
  EXPECT_EQ(std::min(frame_->x(), log->x()), 0);
}

// The entry Edit Multiple IDs set last is what Find Again looks for.
TEST_F(Windows, FindAgainLooksForTheLastEntrySet) {
  CProfEditView* view = frame_->ProfileView();
  // Sets the entry directly, without the dialog; its path becomes the text that Find Again
  // searches for.
  ASSERT_TRUE(view->SetProfileLine("\\Techs[R4DxMedia]\\Devs[2]\\DevName", "\\Techs[R4DxMedia]\\Devs[2]\\DevName=x"));
  view->OnFindAgain();
  ASSERT_TRUE(view->HasSelection());
  const int row = view->GetCaret().line;
  EXPECT_EQ(frame_->Document()->LineText(row), "\\Techs[R4DxMedia]\\Devs[2]\\DevName=x");
  // The path occurs once in the text, so a second search goes on from the match and reports that
  // there is no other.
  view->OnFindAgain();
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Cannot find the string '\\Techs[R4DxMedia]\\Devs[2]\\DevName'"}));
}

TEST_F(Windows, HelpComesFromTheInstalledGuideElseTheProgramsFileInTheWorkingFolder) {
  // No installation has been set yet, so the page is the program's own help file in the current
  // directory.
  EXPECT_EQ(HelpPage(kHelpProgram).file, (std::filesystem::current_path() / "profedit.chm").string());
  // An installation beside the program answers with its guide first, in the
  // program's own help window: each topic at its section.
  std::filesystem::create_directories(dir_ / "root/share/qel/help");
  Write("root/share/qel/help/index.html", "<html></html>");
  Write("root/share/qel/help/guide.html", "<h2 id=\"p1\">profedit</h2><h2 id=\"p2\">ids</h2>");
  // Each line maps a topic to a page and an anchor, so profedit-2 opens guide.html at p2.
  Write("root/share/qel/help/topics.txt", "profedit-1 guide.html#p1\nprofedit-2 guide.html#p2\n");
  qelinstall::SetInstallationRoot((dir_ / "root").string());
  const std::string guide = (dir_ / "root/share/qel/help/guide.html").string();
  std::vector<qelinstall::HelpTarget> shown;
  qeltest::when_modal([&](QWidget* dialog) {
    qeltest::click(dialog, "9");
    // Noted while the dialog is open, because the Help command further down shows another page in
    // the same window.
    shown.push_back(qthelp::ShownPage());
    qeltest::click(dialog, "2");
  });
  app_->OnEditMultipleIds();
  app_->Action(kCmdHelp)->trigger();
  shown.push_back(qthelp::ShownPage());
  // The fixture does not know of the root set above, so the test has to undo it itself before the
  // folder is removed.
  qelinstall::SetInstallationRoot("");
  EXPECT_EQ(shown, (std::vector<qelinstall::HelpTarget>{{guide, "p2"}, {guide, "p1"}}));
}

// In the guide the build writes, F1 and Help open the section of the
// window they are pressed in; help from the modal Edit Multiple IDs dialog
// scrolls, follows a link and closes while the dialog stays open.
TEST_F(Windows, HelpOpensEachWindowsSectionAndIsUsableBesideTheDialog) {
  qthelptest::BuiltGuide guide;
  const qelinstall::HelpTarget program = guide.Page("workbench.html", "the-profile-editor-profedit");
  const qelinstall::HelpTarget dialog = guide.Page("workbench.html", "edit-multiple-ids");
  EXPECT_EQ(qthelptest::PressHelpKey(app_.get()), program) << "F1 in the main window";
  qeltest::when_modal([&](QWidget* up) {
    // F1 and the Help button have to lead to the same page, the dialog's own and not the
    // program's.
    EXPECT_EQ(qthelptest::ExpectHelpKeyPressesHelp(up), dialog) << "F1 and Help in Edit Multiple IDs";
    qthelptest::ExpectUsableBeside(up);
    qeltest::click(up, "2");
  });
  app_->OnEditMultipleIds();
  EXPECT_TRUE(boxes().empty());
}

TEST_F(Windows, MissingConfiguratorIsToldAndNothingChanges) {
  // A second editor with a folder that does not exist, so that starting profcli from it is bound
  // to fail.
  CProfEditApp app("/nonexistent-programs");
  EXPECT_FALSE(app.OpenProfile());
  ASSERT_EQ(boxes().size(), 1u);
  // Only the fixed start of the message is compared; the reason that follows it is left open.
  EXPECT_TRUE(BoxTexts()[0].starts_with("Unable to execute '/nonexistent-programs/profcli profcli -l'. ")) << BoxTexts()[0];
  EXPECT_EQ(Read(kProfileText), TwoTechnologyProfile());
  EXPECT_FALSE(app.FindWindow(WindowKind::Profile));
}

// The start removes what killed saves of the editor left long ago, and
// nothing a user made under a similar name.
TEST_F(Windows, StartRemovesWhatKilledSavesLeftAndNoUsersFile) {
  const std::string stale = qeltest::KilledSavesTemporary(profedit::kChangeList);
  ASSERT_FALSE(stale.empty());
  Write(".notes.tmp31000.1", "a user's notes");
  // Both files are made old enough to count as stale, so age is not what spares the user's file.
  ASSERT_TRUE(qeltest::AgePastStale(stale) && qeltest::AgePastStale(".notes.tmp31000.1"));
  CProfEditApp app("/nonexistent-programs");
  app.InitInstance();
  EXPECT_FALSE(Exists(stale));
  EXPECT_EQ(Read(".notes.tmp31000.1"), "a user's notes");
}

TEST_F(Windows, ImportInsertsTheFileAtTheCaretAsOneEdit) {
  // The file has no newline at its end, so the import has to add one or the text would run into
  // the line after it. The leading "-" goes in as plain text.
  Write("keys.ovp", "-\\Techs[SimMedia]\\Devs[0]\\BoardIndex=0");
  const std::string before = Text();
  ASSERT_TRUE(frame_->ProfileView()->ImportFile("keys.ovp"));
  EXPECT_EQ(Text(), "-\\Techs[SimMedia]\\Devs[0]\\BoardIndex=0\n" + before);
  EXPECT_TRUE(frame_->Document()->IsModified());
  // A single undo takes back everything that was imported.
  frame_->View()->OnEditUndo();
  EXPECT_EQ(Text(), before);
  EXPECT_FALSE(frame_->ProfileView()->ImportFile("missing.ovp"));
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_TRUE(BoxTexts()[0].starts_with("Unable to import file 'missing.ovp'. ")) << BoxTexts()[0];
}

}  // namespace
}  // namespace profedit_test
