// Pictures of the line configuration tool for a person to look at: each
// page of the sheet, the range and number dialogs, the About box and the
// database chooser.
#include <QFileDialog>
#include <QTabWidget>
#include <QTreeWidget>
#include <memory>

#include "about_box.h"
#include "help_checks.h"
#include "help_window.h"
#include "line_config_sheet.h"
#include "line_db_fixture.h"
#include "qeltest/gui.h"
#include "select_database.h"

namespace linecfg {
namespace {

using Screenshots = qeltest::GuiTest;

// Covers three program types, with a program stored only for the Fixed range. Of the numbers two
// are ANI and one is DNIS, so the ANI page lists two lines and the DNIS page one.
LineConfigModel Sample() {
  LineConfigModel m;
  m.programNames = {"Sales", "Support", "CallNotAnswered"};
  m.programTypes = {"Fixed", "ANI", "DNIS"};
  m.trunkRanges = {{1, 4, "Fixed", "Sales"}, {5, 8, "ANI", ""}, {10, 12, "DNIS", ""}};
  m.numberAssignments = {{"ANI", "555-1212", "", "Sales"},
                         {"DNIS", "800-555-0100", "", "Support"},
                         {"ANI", "+1 (0)2-3 #7", "", "Support"}};
  m.defaultAniProgram = "CallNotAnswered";
  m.defaultDnisProgram = "Sales";
  return m;
}

// Saves the dialog that clicking 'button' of 'page' opens, then cancels it.
void ShootDialog(QWidget* page, const char* button, const QString& name) {
  // The handler has to be in place before the click: the page opens its dialog with exec(), which
  // does not return until the dialog is closed.
  qeltest::when_modal([name](QWidget* d) {
    EXPECT_TRUE(qeltest::screenshot(d, name));
    // "2" is the name OkCancelHelp gives to Cancel, so the dialog ends without writing to the
    // model.
    qeltest::click(d, "2");
  });
  qeltest::click(page, button);
}

TEST_F(Screenshots, SheetPagesAndDialogs) {
  LineConfigModel model = Sample();
  CLineConfigSheet sheet(nullptr, model);
  const char* pages[] = {"linecfg_trunk_page", "linecfg_ani_page", "linecfg_dnis_page"};
  // Tab numbers follow the order in which the sheet's constructor adds its pages, and the names in
  // 'pages' have to match it.
  for (int i = 0; i < 3; ++i) {
    sheet.pages()->setCurrentIndex(i);
    EXPECT_TRUE(qeltest::screenshot(&sheet, pages[i]));
  }
  QWidget* trunks = sheet.pages()->widget(0);
  auto* list = qeltest::find<QTreeWidget>(trunks, "1015");
  // Edit opens the focused line, so one has to be made current first. That also selects it, and
  // the Edit button is off without a selection.
  list->setCurrentItem(list->topLevelItem(0));
  sheet.pages()->setCurrentIndex(0);
  ShootDialog(trunks, "1008", "linecfg_trunk_range_dialog");
  sheet.pages()->setCurrentIndex(1);
  QWidget* ani = sheet.pages()->widget(1);
  auto* numbers = qeltest::find<QTreeWidget>(ani, "1000");
  numbers->setCurrentItem(numbers->topLevelItem(0));
  ShootDialog(ani, "1008", "linecfg_phone_number_dialog");

  qeltest::when_modal([](QWidget* d) {
    EXPECT_TRUE(qeltest::screenshot(d, "linecfg_about"));
    static_cast<QDialog*>(d)->accept();
  });
  ShowAboutBox(&sheet);
}

TEST_F(Screenshots, DatabaseChooser) {
  LineDbFile db;
  qeltest::when_modal([&](QWidget* d) {
    static_cast<QFileDialog*>(d)->setDirectory(QString::fromStdString(db.dir()));
    EXPECT_TRUE(qeltest::screenshot(d, "linecfg_select_database"));
    static_cast<QDialog*>(d)->reject();
  });
  LineConfigModel model;
  // Rejecting the chooser gives an empty file name, which ends SelectDatabase with false instead
  // of asking again.
  EXPECT_FALSE(SelectDatabase(model, {}));
}

TEST_F(Screenshots, HelpFromADialog) {
  qthelptest::BuiltGuide guide;
  LineConfigModel model = Sample();
  CLineConfigSheet sheet(nullptr, model);
  sheet.show();
  qeltest::when_modal([](QWidget* d) {
    // Help leaves the dialog open, so the picture is taken before Cancel ends it.
    qeltest::click(d, "9");
    EXPECT_TRUE(qeltest::screenshot(qthelp::Window(), "linecfg_help_from_trunk_range_dialog"));
    qeltest::click(d, "2");
  });
  // "1004" is Add, which needs no selected line.
  qeltest::click(sheet.pages()->widget(0), "1004");
}

}  // namespace
}  // namespace linecfg
