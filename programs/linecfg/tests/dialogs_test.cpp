/*
 * Drives the sheet, its dialogs and whole runs of CLineConfigApp through their widgets on a fresh
 * line database, then checks the model, the list lines, the stored rows, the message boxes and the
 * help shown. Tests on Sheet fill a model by hand and call Open, while those on StartUp let the
 * application load its own. A modal window holds up the call that opens it, so the steps for its
 * inside are queued with when_modal before that call. Message boxes are gathered by boxes() in
 * order of appearance and compared once the windows are closed.
 */
#include <sys/stat.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QTest>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <memory>

#include "help.h"
#include "help_checks.h"
#include "help_window.h"
#include "installation/installation_values.h"
#include "line_config_app.h"
#include "line_config_sheet.h"
#include "line_db_fixture.h"
#include "platform/debug.h"
#include "qeltest/gui.h"
#include "qt_about_box.h"

namespace linecfg {
namespace {

// Holds a model that the sheet edits in place, so a test reads the outcome of a click from 'model'
// and can also change it behind the sheet's back.
class Sheet : public qeltest::GuiTest {
 protected:
  void SetUp() override {
    // The model is filled by hand instead of by LoadConfiguration; only its path ties it to the
    // file that Apply and OK write. CallNotAnswered sits between the other programs so that a list
    // leaving it out has different positions from programNames.
    GuiTest::SetUp();
    model.programNames = {"A", "CallNotAnswered", "B"};
    model.programTypes = {"Fixed", "ANI", "DNIS"};
    model.databasePath = db.path();
  }
  // Call it after filling in what the lists are to show. A second call builds the new sheet before
  // the old one is destroyed.
  void Open() {
    sheet = std::make_unique<CLineConfigSheet>(nullptr, model);
    sheet->show();
  }
  // Page 0 holds the trunks, 1 the ANI numbers and 2 the DNIS numbers.
  QWidget* Page(int i) { return sheet->pages()->widget(i); }
  // The trunk page's list has an id of its own; the two number pages share one, so the lookup has
  // to start from the page.
  QTreeWidget* List(int page) { return qeltest::find<QTreeWidget>(Page(page), page ? "1000" : "1015"); }
  // 'lines' must name at least one existing line, as the first becomes the current item.
  void SelectLines(int page, std::initializer_list<int> lines) {
    QTreeWidget* list = List(page);
    list->clearSelection();
    for (int l : lines) list->topLevelItem(l)->setSelected(true);
    // NoUpdate moves the current item without touching the selection; a plain setCurrentItem would
    // replace the lines selected just above.
    list->setCurrentItem(list->topLevelItem(*lines.begin()), 0, QItemSelectionModel::NoUpdate);
  }
  // Fills the range dialog and presses OK; 'close' then cancels it when it
  // stayed open.
  void EnterRange(QWidget* d, const QString& first, const QString& last, const QString& type = "ANI") {
    // The program is left as the dialog has it, so a "Fixed" range gets whichever program is
    // selected there. A refused entry leaves the dialog open, and the next call simply overwrites
    // the fields.
    qeltest::find<QLineEdit>(d, "1007")->setText(first);
    qeltest::find<QLineEdit>(d, "1008")->setText(last);
    auto* types = qeltest::find<QComboBox>(d, "1013");
    types->setCurrentIndex(types->findText(type));
    qeltest::click(d, "1");
  }
  // Runs 'step' in the dialog that clicking 'button' opens, then cancels the
  // dialog when the step left it open.
  void InDialog(QWidget* page, const char* button, std::function<void(QWidget*)> step) {
    // Queued first because the click below returns only after the dialog has closed. For the same
    // reason 'step' may capture the test's locals by reference.
    qeltest::when_modal([step](QWidget* d) {
      step(d);
      if (d->isVisible()) qeltest::click(d, "2");
    });
    qeltest::click(page, button);
  }
  std::vector<QString> Texts() {
    std::vector<QString> out;
    for (const auto& b : boxes()) out.push_back(b.text);
    return out;
  }

  // Members are destroyed in reverse order: the sheet goes before the model it works on, and the
  // database folder goes last.
  LineDbFile db;
  LineConfigModel model;
  std::unique_ptr<CLineConfigSheet> sheet;
};

TEST_F(Sheet, AddProposesTheTrunkAfterTheHighest) {
  // With no ranges the proposal is 0; with 1-4 and 10-12 the highest last trunk is 12, so it is
  // 13. Each round opens a new sheet on the changed model.
  for (auto [ranges, proposed] : {std::pair{std::vector<TrunkRange>{}, QString("0")},
                                  std::pair{std::vector<TrunkRange>{{1, 4, "ANI", ""}, {10, 12, "ANI", ""}}, QString("13")}}) {
    model.trunkRanges = ranges;
    Open();
    QString first, last;
    InDialog(Page(0), "1004", [&](QWidget* d) {
      first = qeltest::find<QLineEdit>(d, "1007")->text();
      last = qeltest::find<QLineEdit>(d, "1008")->text();
    });
    // Both fields show the same number, since a proposed range is a single trunk.
    EXPECT_EQ(first, proposed);
    EXPECT_EQ(last, proposed);
    EXPECT_EQ(model.trunkRanges, ranges) << "Cancel adds nothing";
  }
}

TEST_F(Sheet, RangeDialogRefusesBadRangesAndStaysOpen) {
  model.trunkRanges = {{3, 5, "Fixed", "A"}};
  Open();
  InDialog(Page(0), "1004", [&](QWidget* d) {
    // One dialog takes all four entries, each adding one box: first above last, an overlap with
    // 3-5, a text that is no number, and 4294967295, which exceeds the 2147483647 a 32-bit trunk
    // number can hold and must be refused rather than wrap to -1.
    EnterRange(d, "12", "3");
    EnterRange(d, "1", "10");
    EnterRange(d, "x", "10");
    EnterRange(d, "4294967295", "10");
    EXPECT_TRUE(d->isVisible());
  });
  ASSERT_EQ(boxes().size(), 4u);
  EXPECT_EQ(boxes()[0].text, "Trunk Range 12-3 is not valid.\nPlease correct the range before continuing.");
  EXPECT_EQ(boxes()[0].caption, "Line Range Error");
  EXPECT_EQ(boxes()[1].text, "Trunk Range 1-10 overlapps Trunk Range 3-5.\nPlease correct the range before continuing.");
  EXPECT_EQ(boxes()[2].text, "Please enter a positive integer.");
  EXPECT_EQ(boxes()[3].text, "Please enter a positive integer.");
  EXPECT_EQ(model.trunkRanges.size(), 1u);

  SelectLines(0, {0});
  // Editing 3-5 into 3-7 overlaps only the range's own old trunks, which the check leaves out by
  // position. The program A stays selected from the edited range.
  InDialog(Page(0), "1008", [&](QWidget* d) { EnterRange(d, "3", "7", "Fixed"); });
  EXPECT_EQ(model.trunkRanges.front(), (TrunkRange{3, 7, "Fixed", "A"}));

  // Trunk 8 directly follows 7, and neighbouring ranges do not overlap. A DNIS range carries no
  // program, so its third column is empty.
  InDialog(Page(0), "1004", [&](QWidget* d) { EnterRange(d, "8", "9", "DNIS"); });
  EXPECT_EQ(model.trunkRanges.back(), (TrunkRange{8, 9, "DNIS", ""}));
  EXPECT_EQ(List(0)->topLevelItem(1)->text(0), "0008 - 0009");
  EXPECT_EQ(List(0)->topLevelItem(1)->text(2), "");
  EXPECT_TRUE(sheet->findChild<QPushButton*>("Apply")->isEnabled());
  // Still the four boxes of the refusals: neither the edit nor the addition raised another.
  EXPECT_EQ(boxes().size(), 4u);
}

TEST_F(Sheet, TrunkProgramsFollowTheTypeAndNeverOfferCallNotAnswered) {
  Open();
  InDialog(Page(0), "1004", [&](QWidget* d) {
    auto* programs = qeltest::find<QComboBox>(d, "1012");
    // The model has three programs, but CallNotAnswered is left out here, so B is at position 1 in
    // this box and at 2 in programNames. A failing ASSERT leaves only this step; InDialog still
    // cancels the dialog.
    ASSERT_EQ(programs->count(), 2);
    EXPECT_EQ(programs->itemText(0), "A");
    EXPECT_EQ(programs->itemText(1), "B");
    auto* types = qeltest::find<QComboBox>(d, "1013");
    // Only "Fixed" names a program, so the program box must follow each change of type in both
    // directions.
    types->setCurrentIndex(types->findText("Fixed"));
    EXPECT_TRUE(programs->isEnabled());
    types->setCurrentIndex(types->findText("ANI"));
    EXPECT_FALSE(programs->isEnabled());
  });
}

TEST_F(Sheet, DeleteRemovesExactlyTheSelectedLines) {
  model.numberAssignments = {{"ANI", "1", "", "A"}, {"DNIS", "2", "", "A"}, {"ANI", "3", "", "A"}, {"DNIS", "4", "", "A"}};
  model.trunkRanges = {{1, 1, "ANI", ""}, {2, 2, "ANI", ""}, {3, 3, "ANI", ""}, {4, 4, "ANI", ""}, {5, 5, "ANI", ""}};
  Open();
  // Answers the confirmation that each press of Delete raises.
  answer_boxes(IDYES);
  SelectLines(0, {1, 3});
  qeltest::click(Page(0), "1005");
  EXPECT_EQ(model.trunkRanges, (std::vector<TrunkRange>{{1, 1, "ANI", ""}, {3, 3, "ANI", ""}, {5, 5, "ANI", ""}}));
  sheet->pages()->setCurrentIndex(2);
  SelectLines(2, {0, 1});
  qeltest::click(Page(2), "1005");
  sheet->pages()->setCurrentIndex(1);
  SelectLines(1, {1});
  qeltest::click(Page(1), "1005");
  EXPECT_EQ(model.numberAssignments, (std::vector<NumberAssignment>{{"ANI", "1", "", "A"}}));
  // One question per press, not per line: three presses removed five entries. Box 1 belongs to the
  // DNIS page.
  ASSERT_EQ(boxes().size(), 3u);
  EXPECT_EQ(boxes()[1].text, "Are you sure you want to delete the phone number assignment?");
}

TEST_F(Sheet, NumbersAreUniqueAcrossPages) {
  model.numberAssignments = {{"ANI", "555-1212", "", "A"}};
  Open();
  sheet->pages()->setCurrentIndex(2);
  InDialog(Page(2), "1004", [&](QWidget* d) {
    // The first OK is refused because the ANI page already has the number, and the dialog stays
    // open. The second entry is accepted in the same dialog, with the program at position 1,
    // CallNotAnswered.
    auto* programs = qeltest::find<QComboBox>(d, "1012");
    EXPECT_EQ(programs->count(), 3) << "CallNotAnswered is a number's program";
    qeltest::find<QLineEdit>(d, "1007")->setText("555-1212");
    qeltest::click(d, "1");
    qeltest::find<QLineEdit>(d, "1007")->setText("555-1313");
    programs->setCurrentIndex(1);
    qeltest::click(d, "1");
  });
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].text, "This phone number is already assigned.\nPlease correct the phone number before continuing.");
  // The dialled number is still empty after OK; saving derives it from the displayed one.
  EXPECT_EQ(model.numberAssignments.back(), (NumberAssignment{"DNIS", "555-1313", "", "CallNotAnswered"}));
  EXPECT_EQ(List(2)->topLevelItem(0)->text(1), "CallNotAnswered");
  EXPECT_EQ(List(1)->topLevelItemCount(), 1);
}

TEST_F(Sheet, DefaultProgramChangesOnlyWhenPicked) {
  // This program is not in the list, so the box falls back to showing its first entry, A. Merely
  // showing it must not write A into the model, or opening the sheet would change the
  // configuration.
  model.defaultAniProgram = "Gone";
  Open();
  auto* defaults = qeltest::find<QComboBox>(Page(1), "1014");
  EXPECT_EQ(defaults->currentText(), "A");
  EXPECT_EQ(model.defaultAniProgram, "Gone");
  sheet->pages()->setCurrentIndex(1);
  qeltest::type_text(defaults, "B");  // picks the entry by its first letter
  EXPECT_EQ(model.defaultAniProgram, "B");
}

TEST_F(Sheet, ApplyAndOkWriteTheModel) {
  Open();
  InDialog(Page(0), "1004", [&](QWidget* d) { EnterRange(d, "1", "2", "DNIS"); });
  ASSERT_TRUE(qeltest::click(sheet->findChild<QPushButton*>("Apply")));
  // The range 1-2 is stored as one row per trunk.
  EXPECT_EQ(db.Query("SELECT LineNumber FROM LineAssignment"), "1\n2\n");
  EXPECT_FALSE(sheet->findChild<QPushButton*>("Apply")->isEnabled());
  // Added behind the sheet's back, after Apply went grey: OK has to write the model as it stands,
  // whether or not an edit was made in the sheet.
  model.trunkRanges.push_back({7, 7, "ANI", ""});
  sheet->accept();
  EXPECT_EQ(db.Query("SELECT LineNumber FROM LineAssignment"), "1\n2\n7\n");
  EXPECT_EQ(sheet->result(), QDialog::Accepted);
}

TEST_F(Sheet, FailedWriteKeepsTheSheetOpen) {
  Open();
  model.trunkRanges.push_back({7, 7, "ANI", ""});
  // With its table gone the write must fail. The sheet then stays open with the edits still in the
  // model, and the one box names the database.
  db.Sql("DROP TABLE LineAssignment");
  sheet->accept();
  EXPECT_TRUE(sheet->isVisible());
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_NE(boxes()[0].text.toStdString().find(db.path()), std::string::npos);
}

TEST_F(Sheet, ReadOnlyDisablesEditingAndWritesNothing) {
  model.readOnly = true;
  model.trunkRanges = {{1, 1, "ANI", ""}};
  model.numberAssignments = {{"ANI", "1", "", "A"}};
  // Taken before the sheet opens, so that a write while opening would show as well.
  struct stat before {};
  ASSERT_EQ(::stat(db.path().c_str(), &before), 0);
  Open();
  for (int page = 0; page < 3; ++page) {
    sheet->pages()->setCurrentIndex(page);
    // The model has no DNIS number, so page 2 has no line to select. On the other pages a line is
    // selected to prove that the buttons are grey because of read-only, not for want of a
    // selection.
    if (page < 2) SelectLines(page, {0});
    for (const char* id : {"1004", "1008", "1005"})
      EXPECT_FALSE(qeltest::find<QPushButton>(Page(page), id)->isEnabled()) << page << " " << id;
  }
  EXPECT_FALSE(qeltest::find<QComboBox>(Page(1), "1014")->isEnabled());
  sheet->pages()->setCurrentIndex(0);
  bool opened = false;
  // A double click still opens the range for viewing, although the edit button is disabled. The
  // hook comes first because the signal returns only when the dialog has closed.
  qeltest::when_modal([&](QWidget* d) {
    opened = true;
    qeltest::click(d, "2");
  });
  QTreeWidget* list = List(0);
  emit list->itemDoubleClicked(list->topLevelItem(0), 0);
  EXPECT_TRUE(opened);
  // OK closes a read-only sheet without trying to save, so neither a changed file time nor an
  // error box may follow.
  sheet->accept();
  struct stat after {};
  ASSERT_EQ(::stat(db.path().c_str(), &after), 0);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_TRUE(boxes().empty());
}

// A guide installed under a temporary root whose table sends each topic to
// a section of its own ("t" and the number), as the shipped one does.
class HelpGuide {
 public:
  // Builds the guide and makes it the installation in use; the root is shared by the whole
  // process, so only one guide should exist at a time.
  HelpGuide() {
    char pattern[] = "/tmp/linecfghelpXXXXXX";
    // mkdtemp writes the folder's name into the array, which is why the pattern is not a string
    // constant.
    root_ = mkdtemp(pattern);
    const std::string help = Help();
    std::filesystem::create_directories(help);
    std::ofstream(help + "/index.html") << "<html></html>";
    // Both streams are closed when the constructor returns, so the files are complete before a
    // test asks for help.
    std::ofstream page(help + "/guide.html"), table(help + "/topics.txt");
    for (int topic : {kHelpAniPage, kHelpDnisPage, kHelpPhoneNumberDialog, kHelpSheet, kHelpTrunkRangeDialog}) {
      page << "<h2 id=\"t" << topic << "\">" << topic << "</h2>";
      // A table line pairs a topic with its target, such as "235 guide.html#t235".
      table << topic << " guide.html#t" << topic << "\n";
    }
    qelinstall::SetInstallationRoot(root_);
    // A window left open by an earlier test would otherwise be read as this guide's answer. There
    // is no window at all until help is first shown.
    if (qthelp::Window()) qthelp::Window()->hide();
  }
  ~HelpGuide() {
    qelinstall::SetInstallationRoot("");
    std::filesystem::remove_all(root_);
  }
  std::string Help() const { return root_ + "/share/qel/help"; }
  // The topic the help window shows, 0 while it is hidden; hidden again.
  int Shown() const {
    // The anchor is read before hiding, as a hidden window reports none. "t235" becomes 235 by
    // dropping the letter. Hiding makes the next call see only help opened since this one.
    const std::string anchor = qthelp::ShownPage().anchor;
    if (qthelp::Window()) qthelp::Window()->hide();
    return anchor.empty() ? 0 : std::stoi(anchor.substr(1));
  }

 private:
  std::string root_;
};

TEST_F(Sheet, HelpOpensEachWindowsTopic) {
  HelpGuide guide;
  std::vector<int> topics;
  Open();
  InDialog(Page(0), "1004", [&](QWidget* d) {
    // Presses the dialog's Help button and reads the topic while the dialog is still open; the
    // topics are compared after both dialogs have closed.
    qeltest::click(d, "9");
    topics.push_back(guide.Shown());
  });
  sheet->pages()->setCurrentIndex(1);
  InDialog(Page(1), "1004", [&](QWidget* d) {
    qeltest::click(d, "9");
    topics.push_back(guide.Shown());
  });
  EXPECT_EQ(topics, (std::vector<int>{kHelpTrunkRangeDialog, kHelpPhoneNumberDialog}));
}

// Each page's help: the ANI and DNIS pages' own, the sheet's on the trunk
// page; by F1 in the page, F1 on the tab bar and the Help button alike.
TEST_F(Sheet, HelpOnEachPageIsThatPagesTopic) {
  HelpGuide guide;
  Open();
  QTabBar* tabs = sheet->pages()->tabBar();
  QAbstractButton* help = sheet->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Help);
  const int pageTopics[] = {kHelpSheet, kHelpAniPage, kHelpDnisPage};
  for (int page : {0, 1, 2}) {
    tabs->setCurrentIndex(page);
    // The list has the focus inside the page, the tab bar outside it; both must lead to the topic
    // of the page in front.
    for (QWidget* focus : {static_cast<QWidget*>(List(page)), static_cast<QWidget*>(tabs)}) {
      // Repeated in every round, since the help window may have taken the activation.
      sheet->activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get()));  // shortcuts need an active window
      focus->setFocus();
      // Sent to the window rather than to a widget, so the focus decides who answers, as with a
      // real key press.
      QTest::keyClick(sheet->windowHandle(), Qt::Key_F1);
      EXPECT_EQ(guide.Shown(), pageTopics[page]) << "F1 on page " << page << " in " << focus->metaObject()->className();
    }
    ASSERT_TRUE(qeltest::click(help));
    EXPECT_EQ(guide.Shown(), pageTopics[page]) << "Help on page " << page;
  }
}

// F1 in each window of the sheet opens its own section of the guide the
// build writes: a page's, else the sheet's, or the dialog's, where it
// presses the dialog's Help button.
TEST_F(Sheet, F1OpensEachWindowsSectionOfTheGuide) {
  struct Case {
    const char* window;
    int page;
    const char* button;  // the page's button that opens the window; null: the page
    const char* section;
  };
  // Both number dialogs share one section, while each of the three pages has its own.
  const Case cases[] = {
      {"the trunk page", 0, nullptr, "trunk-assignments"},
      {"the ANI page", 1, nullptr, "calling-numbers-ani"},
      {"the DNIS page", 2, nullptr, "dialled-numbers-dnis"},
      {"the trunk range dialog", 0, "1004", "a-range-of-trunks"},
      {"the ANI number dialog", 1, "1004", "a-phone-number"},
      {"the DNIS number dialog", 2, "1004", "a-phone-number"},
  };
  qthelptest::BuiltGuide guide;
  Open();
  for (const Case& c : cases) {
    sheet->pages()->setCurrentIndex(c.page);
    qelinstall::HelpTarget shown;
    if (c.button) {
      // The target is kept in a local because the dialog is gone by the time it is compared.
      InDialog(Page(c.page), c.button, [&](QWidget* d) { shown = qthelptest::ExpectHelpKeyPressesHelp(d); });
    } else {
      // Puts the focus inside the page, so that F1 has to be answered from there.
      List(c.page)->setFocus();
      shown = qthelptest::PressHelpKey(sheet.get());
    }
    EXPECT_EQ(shown, guide.Page("workbench.html", c.section)) << c.window;
  }
}

// Without a HelpFile value in the registry, the guide installed beside the
// program answers: the topic's page, else the guide's contents.
TEST(Help, AnInstalledTreeOpensItsGuide) {
  char pattern[] = "/tmp/linecfgwinXXXXXX";
  const std::string windir = mkdtemp(pattern);
  // Points the program at a new, empty folder, so no HelpFile value can be found whatever the
  // machine has set.
  setenv("QEL_WINDIR", windir.c_str(), 1);
  if (qthelp::Window()) qthelp::Window()->hide();
  ShowHtmlHelp(kHelpSheet);
  EXPECT_EQ(qthelp::ShownPage(), qelinstall::HelpTarget{}) << "nothing installed, nothing named";
  {
    // The guide exists only within this block; its destructor takes the installation away again.
    HelpGuide guide;
    ShowHtmlHelp(kHelpSheet);
    EXPECT_EQ(qthelp::ShownPage(), (qelinstall::HelpTarget{guide.Help() + "/guide.html", "t235"}));
    // 4711 is none of the five topics written to the table, so the contents page opens, without an
    // anchor.
    ShowHtmlHelp(4711);
    EXPECT_EQ(qthelp::ShownPage(), (qelinstall::HelpTarget{guide.Help() + "/index.html", ""}))
        << "the contents for a topic the table does not list";
  }
  unsetenv("QEL_WINDIR");
  std::filesystem::remove_all(windir);
}

// The About item of the sheet's menu: the box names the tool, and its link
// opens the maker's page on a left click, with the hand over it.
TEST_F(Sheet, AboutBoxLinkOpensTheMakersPage) {
  std::vector<QString> pages;
  // Collects the page instead of opening a browser. The function refers to the local 'pages', so
  // it has to be taken out again before the test returns.
  qtabout::SetPageOpener([&](const QString& page) { pages.push_back(page); });
  Open();
  qeltest::when_modal([](QWidget* box) {
    EXPECT_EQ(box->windowTitle(), "About Trunk Configuration");
    auto* link = qeltest::find<QLabel>(box, "208");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    // The right click must do nothing: the single entry expected in 'pages' can then only come
    // from the left click after it.
    QTest::mouseClick(link, Qt::RightButton);
    QTest::mouseClick(link, Qt::LeftButton);
    static_cast<QDialog*>(box)->accept();
  });
  qeltest::find_action(sheet.get(), "About Trunk Configuration...")->trigger();
  qtabout::SetPageOpener(nullptr);
  EXPECT_EQ(pages, std::vector<QString>{qtabout::kMakerPage});
}

// Prepares only the database file; the application under test makes its own model and sheet.
class StartUp : public qeltest::GuiTest {
 protected:
  LineDbFile db;
};

TEST_F(StartUp, ReadOnlyFileChosenInTheDialogAsksFirst) {
  ASSERT_EQ(::chmod(db.path().c_str(), 0444), 0);
  int choices = 0;
  // A std::function with a name, because the step queues itself again for the next chooser.
  std::function<void(QWidget*)> choose = [&](QWidget* w) {
    auto* chooser = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->windowTitle(), "Select Configuration Database");
    // The first two choosers pick the read-only file, and answering No to the question brings the
    // chooser back each time. The third is cancelled, which ends the run: three choosers, two
    // boxes, result 1.
    if (++choices == 3) return static_cast<QDialog*>(chooser)->reject();
    // Queued before this chooser is accepted, as the next one opens within the same Run.
    qeltest::when_modal(choose);
    // The name as the user enters it, in the active dialog: there selectFile
    // leaves the name field empty and Open goes into the folder instead.
    ASSERT_TRUE(QTest::qWaitForWindowActive(chooser));
    auto* name = qeltest::find<QLineEdit>(chooser, "fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setText(QString::fromStdString(db.path()));
    static_cast<QDialog*>(chooser)->accept();
  };
  qeltest::when_modal(choose);
  answer_boxes(IDNO);
  CLineConfigApp app;
  // A lone "-" names no database, so Run has to ask for one.
  EXPECT_EQ(app.Run({"-"}), 1);
  EXPECT_EQ(choices, 3);
  ASSERT_EQ(boxes().size(), 2u);
  EXPECT_EQ(boxes()[0].text, "This database is read-only.\n\n  Would you like to open it without the ability to make changes?");
}

TEST_F(StartUp, CommandLineDatabaseOpensWithoutAsking) {
  db.Sql("INSERT INTO LineAssignment VALUES(3,'ANI','')");
  CLineConfigApp app;
  qeltest::when_modal([](QWidget* w) {
    // The first modal window must already be the sheet; a file chooser or a question would fail
    // the cast.
    auto* sheet = dynamic_cast<CLineConfigSheet*>(w);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(qeltest::find<QTreeWidget>(sheet, "1015")->topLevelItemCount(), 1);
    sheet->reject();
  });
  // Cancelling the sheet is still a normal end, with result 0.
  EXPECT_EQ(app.Run({"-", db.path()}), 0);
  EXPECT_FALSE(app.model().readOnly);
  EXPECT_TRUE(boxes().empty());
}

TEST_F(StartUp, UnreadableDatabaseEndsTheRun) {
  CLineConfigApp app;
  // A file that cannot be opened gives one box naming it and result 1, with no sheet to close.
  EXPECT_EQ(app.Run({"-", db.dir() + "/missing.mdb"}), 1);
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_NE(boxes()[0].text.toStdString().find("missing.mdb"), std::string::npos);
}

// The program's sheet is modal, and so are its dialogs: help from either
// scrolls, follows a link and closes while they stay open.
TEST_F(StartUp, HelpFromTheModalSheetAndItsDialogIsUsableWhileTheyStayOpen) {
  qthelptest::BuiltGuide guide;
  CLineConfigApp app;
  qeltest::when_modal([&](QWidget* sheet) {
    EXPECT_EQ(qthelptest::PressHelpKey(sheet), guide.Page("workbench.html", "trunk-assignments"));
    qthelptest::ExpectUsableBeside(sheet);
    // Queued inside the sheet's own step, because the range dialog opens on top of the running
    // sheet.
    qeltest::when_modal([&](QWidget* range) {
      EXPECT_EQ(qthelptest::PressHelpKey(range), guide.Page("workbench.html", "a-range-of-trunks"));
      qthelptest::ExpectUsableBeside(range);
      qeltest::click(range, "2");
    });
    // Returns once the range dialog has been cancelled; only then is the sheet closed, which lets
    // Run return.
    qeltest::click(dynamic_cast<CLineConfigSheet&>(*sheet).pages()->widget(0), "1004");
    static_cast<QDialog*>(sheet)->reject();
  });
  EXPECT_EQ(app.Run({"-", db.path()}), 0);
  EXPECT_TRUE(boxes().empty());
}

}  // namespace
}  // namespace linecfg
