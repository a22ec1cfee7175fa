/*
 * Tests the pages that edit numbered keys, first through the list rules alone and then through the
 * widgets. A page loads its list from the keys when it is built, changes only that list while it
 * is open, and writes all the keys on OK. The page tests therefore set the rows first, click
 * buttons by their id, and read the rows or the working copy afterwards. The last test follows a
 * page's OK up to the main window's modified mark and its save prompt.
 */
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <fstream>
#include <QPushButton>

#include "config_window.h"
#include "list_pages.h"
#include "numbered_list.h"
#include "platform/debug.h"
#include "qeltest/gui.h"
#include "settings/settings.h"
#include "settings_document.h"
#include "temp_dir.h"

namespace cfgtool {
namespace {

using V = std::vector<std::string>;

TEST(ListRules, ConstantsAreReplacedByExactName) {
  V entries = {"LIMIT:5", "b:1"};
  EXPECT_TRUE(SetConstant(entries, "LIMIT", "10", 16));
  // The new entry goes to its sorted place and not to that of the old one; ignoring case, "b"
  // comes before "LIMIT".
  EXPECT_EQ(entries, (V{"b:1", "LIMIT:10"}));
  EXPECT_TRUE(SetConstant(entries, "limit", "3", 16));
  // Names are compared exactly, so "limit" is a second constant beside "LIMIT".
  EXPECT_EQ(entries, (V{"b:1", "LIMIT:10", "limit:3"}));
  EXPECT_TRUE(SetConstant(entries, "", "7", 16));
  // An empty name is accepted here although SplitConstant refuses the entry; ':' sorts before the
  // letters, so it comes first.
  EXPECT_EQ(entries.front(), ":7");
  V full(16, "x:1");
  full[0] = "a:1";
  // The old "a" entry is removed first, so the count goes from 16 to 15 and back to 16. The name
  // "new" frees no place and is refused.
  EXPECT_TRUE(SetConstant(full, "a", "2", 16)) << "a full list still takes a new value for a name";
  EXPECT_FALSE(SetConstant(full, "new", "2", 16));
  EXPECT_EQ(full.size(), 16u);
}

TEST(ListRules, ConstantSplitsAtTheFirstColon) {
  Constant c;
  ASSERT_TRUE(SplitConstant("a:b:c", c));
  EXPECT_EQ(c.name, "a");
  EXPECT_EQ(c.value, "b:c");
  EXPECT_FALSE(SplitConstant(":7", c));
  EXPECT_FALSE(SplitConstant("plain", c));
}

TEST(ListRules, AddingKeepsListsFreeOfDuplicates) {
  V dirs = {"c:\\inc"};
  EXPECT_EQ(AddEntry(dirs, "C:\\INC", 32, true), AddResult::Listed);
  EXPECT_EQ(AddEntry(dirs, "", 32, true), AddResult::Empty);
  EXPECT_EQ(AddEntry(dirs, "B", 32, true), AddResult::Added);
  EXPECT_EQ(dirs, (V{"B", "c:\\inc"}));
  V libs = {"z.rll", "a.rll"};
  EXPECT_EQ(AddEntry(libs, "m.rll", 3, false), AddResult::Added);
  // An unsorted list appends, so the order of the libraries stays as the user made it.
  EXPECT_EQ(libs, (V{"z.rll", "a.rll", "m.rll"}));
  EXPECT_EQ(AddEntry(libs, "n.rll", 3, false), AddResult::Full);
}

class ListPages : public qeltest::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    ASSERT_TRUE(doc.New(dir.path));
  }
  TempDir dir;
  SettingsDocument doc;
};

TEST_F(ListPages, ConstantsSetSplitAndWrite) {
  ASSERT_TRUE(setting_set_string(setting_row::Consts_Const1, "LIMIT:5"));
  ASSERT_TRUE(setting_set_string(setting_row::Consts_Const2, "a:b:c"));
  CConstantsPage page(nullptr);
  page.show();
  auto* list = qeltest::find<QListWidget>(&page, "1002");
  ASSERT_EQ(list->count(), 2);
  list->setCurrentRow(0);
  // setCurrentRow does not emit itemClicked, so the signal that fills the two edit fields is sent
  // by hand.
  emit list->itemClicked(list->item(0));
  EXPECT_EQ(qeltest::find<QLineEdit>(&page, "1003")->text(), "a");
  EXPECT_EQ(qeltest::find<QLineEdit>(&page, "1006")->text(), "b:c");
  qeltest::find<QLineEdit>(&page, "1003")->setText("LIMIT");
  qeltest::find<QLineEdit>(&page, "1006")->setText("10");
  ASSERT_TRUE(qeltest::click(&page, "1004"));
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->item(1)->text(), "LIMIT:10");
  ASSERT_TRUE(qeltest::click(&page, "1"));
  // OK writes the list from the first key on, so the replaced LIMIT moves from Const1 to Const2.
  EXPECT_EQ(setting_string(setting_row::Consts_Const1), "a:b:c");
  EXPECT_EQ(setting_string(setting_row::Consts_Const2), "LIMIT:10");
  EXPECT_TRUE(boxes().empty());
}

TEST_F(ListPages, BadConstantIsNamedWhenSelected) {
  ASSERT_TRUE(setting_set_string(setting_row::Consts_Const1, ":7"));
  CConstantsPage page(nullptr);
  page.show();
  auto* list = qeltest::find<QListWidget>(&page, "1002");
  list->setCurrentRow(0);
  emit list->itemClicked(list->item(0));
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].text, "Format invalid \":7\": the valid format is \"const:value\".");
}

TEST_F(ListPages, RemovingTheSecondRllEmptiesTheThirdKey) {
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(setting_set_string(setting_row::RLLs_RLL1 + i, "/lib/qel/rll" + std::to_string(i) + ".so"));
  CLibraryPage page(nullptr, RllsPage());
  page.show();
  auto* list = qeltest::find<QListWidget>(&page, "1021");
  auto* remove = qeltest::find<QPushButton>(&page, "1024");
  EXPECT_FALSE(remove->isEnabled());
  list->setCurrentRow(1);
  ASSERT_TRUE(qeltest::click(remove));
  // Removing an entry leaves nothing selected, so the button is disabled as it was at the start.
  EXPECT_FALSE(remove->isEnabled());
  page.AddLibrary("/LIB/QEL/RLL0.SO");
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].text, "That RLL is already in the list.");
  ASSERT_TRUE(qeltest::click(&page, "1"));
  std::string written = Bytes(doc.workingCopy());
  // Two entries remain for three used keys; RLL3 is written empty, or the old third library would
  // still be listed.
  EXPECT_NE(written.find("RLL1=/lib/qel/rll0.so\r\nRLL2=/lib/qel/rll2.so\r\nRLL3=\r\n"), std::string::npos) << written;
  EXPECT_EQ(setting_string(setting_row::RLLs_RLL3), "");
}

TEST_F(ListPages, DefaultsThenCancelLeavesTheFileAlone) {
  ASSERT_TRUE(setting_set_string(setting_row::Consts_Const1, "LIMIT:5"));
  ASSERT_TRUE(setting_set_string(setting_row::IncludeFileDirs_Dir1, "c:\\inc"));
  const std::string before = Bytes(doc.workingCopy());
  CConstantsPage constants(nullptr);
  constants.show();
  ASSERT_TRUE(qeltest::click(&constants, "3"));
  // Defaults clears only the list on the page; the key keeps LIMIT:5, and Cancel drops the change.
  EXPECT_EQ(qeltest::find<QListWidget>(&constants, "1002")->count(), 0);
  ASSERT_TRUE(qeltest::click(&constants, "2"));
  CDirectoriesPage dirs(nullptr);
  dirs.show();
  qeltest::find<QLineEdit>(&dirs, "1055")->setText("C:\\INC");
  ASSERT_TRUE(qeltest::click(&dirs, "1053"));
  // The folder differs from the listed one only in case, so it is not added, and here no box says
  // so.
  EXPECT_EQ(qeltest::find<QListWidget>(&dirs, "1052")->count(), 1);
  ASSERT_TRUE(qeltest::click(&dirs, "2"));
  EXPECT_EQ(Bytes(doc.workingCopy()), before);
  EXPECT_TRUE(boxes().empty());
}

using MainWindow = qeltest::GuiTest;

TEST_F(MainWindow, PageOkMarksTheFileModifiedAndCancelAtThePromptKeepsIt) {
  TempDir dir;
  std::string path = dir.File("Sales.pym");
  std::ofstream(path) << "[Task]\r\nMaxCount=5\r\n";
  CConfigWindow window(nullptr, path);
  EXPECT_EQ(window.windowTitle().toStdString(), "QEL Config - [" + path + "]");
  // OK marks the file as modified even though no field was changed.
  qeltest::when_modal([](QWidget* page) { qeltest::click(page, "1"); });
  window.OpenGroup(1);
  EXPECT_EQ(window.windowTitle().toStdString(), "QEL Config - [" + path + " *]");
  // Cancel at the prompt keeps the window's changes pending, while No gives them up and clears the
  // mark. Each reject asks once, which makes two boxes.
  answer_boxes(IDCANCEL);
  window.reject();
  EXPECT_TRUE(window.document().modified());
  answer_boxes(IDNO);
  window.reject();
  EXPECT_FALSE(window.document().modified());
  ASSERT_EQ(boxes().size(), 2u);
  EXPECT_EQ(boxes()[0].text.toStdString(), "Save changes to " + path + "?");
}

}  // namespace
}  // namespace cfgtool
