#include <sys/stat.h>

#include <QListWidget>
#include <QTest>
#include <fstream>
#include <vector>

#include "config_window.h"
#include "platform/debug.h"
#include "qeltest/gui.h"
#include "settings/settings.h"
#include "temp_dir.h"

namespace cfgtool {
namespace {

class MainWindowFile : public qeltest::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    std::ofstream(path, std::ios::binary) << kText;
  }
  // A page closed with OK, as a user would: it writes its keys.
  void PageOk(CConfigWindow& window) {
    qeltest::when_modal([](QWidget* page) { qeltest::click(page, "1"); });
    window.OpenGroup(1);
  }
  static constexpr const char kText[] = "[Task]\r\nMaxCount=5\r\n";
  TempDir dir;
  std::string path = dir.File("Sales.pym");
  std::string missing = dir.File("Missing.pym");
};

// Declining to create a missing file keeps the open one: neither Save nor a
// page's OK touches the declined name, and Save writes what was open.
TEST_F(MainWindowFile, DeclinedOpenKeepsTheOpenFile) {
  CConfigWindow window(nullptr, path);
  answer_boxes(IDNO);
  EXPECT_FALSE(window.OpenDocument(missing));
  EXPECT_EQ(window.windowTitle().toStdString(), "QEL Config - [" + path + "]");
  ASSERT_TRUE(window.OnSave());
  EXPECT_EQ(Bytes(path), kText);
  PageOk(window);
  EXPECT_FALSE(std::ifstream(missing).good()) << "the page wrote the declined file";
  ASSERT_TRUE(window.OnSave());
  ASSERT_TRUE(settings_load(path, [](const std::string& m) { ADD_FAILURE() << m; }));
  EXPECT_EQ(setting_int(setting_row::Task_MaxCount), 5);
  EXPECT_FALSE(std::ifstream(missing).good());
}

// Enter in the group list is the dialog's OK: it saves and ends.
TEST_F(MainWindowFile, EnterSavesAndEnds) {
  CConfigWindow window(nullptr, path);
  window.show();
  PageOk(window);
  ASSERT_TRUE(window.document().modified());
  auto* groups = qeltest::find<QListWidget>(&window, "1000");
  groups->setFocus();
  QTest::keyClick(groups, Qt::Key_Return);
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(window.result(), QDialog::Accepted);
  EXPECT_FALSE(window.document().modified());
  EXPECT_EQ(Bytes(path), Bytes(window.document().workingCopy()));
  EXPECT_NE(Bytes(path), kText);
}

// A read-only settings file in a folder the user may write (root too) is
// kept by every way of saving from the window: the system's error is shown,
// the window stays open with its changes, and a later save can still work.
TEST_F(MainWindowFile, EveryWayOfSavingKeepsAReadOnlyFileAndShowsTheError) {
  enum class Way { Menu, Enter, CloseYes };
  const struct {
    const char* name;
    Way way;
    std::vector<QString> boxes;
  } cases[] = {
      {"File, Save", Way::Menu, {"Permission denied"}},
      {"Enter", Way::Enter, {"Permission denied"}},
      {"closing, Yes", Way::CloseYes, {QString::fromStdString("Save changes to " + path + "?"), "Permission denied"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ::chmod(path.c_str(), 0644);
    std::ofstream(path, std::ios::binary) << kText;
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    CConfigWindow window(nullptr, path);
    window.show();
    PageOk(window);
    clear_boxes();
    answer_boxes(IDYES);
    switch (c.way) {
      case Way::Menu: qeltest::find_action(&window, "&Save")->trigger(); break;
      case Way::Enter: QTest::keyClick(qeltest::find<QListWidget>(&window, "1000"), Qt::Key_Return); break;
      case Way::CloseYes: window.close(); break;
    }
    std::vector<QString> texts;
    for (const qeltest::Box& b : boxes()) texts.push_back(b.text);
    EXPECT_EQ(texts, c.boxes);
    EXPECT_EQ(boxes().back().caption, "cfgtool");
    EXPECT_EQ(Bytes(path), kText);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.document().modified());
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    EXPECT_TRUE(window.OnSave()) << "the working copy is still there";
    EXPECT_NE(Bytes(path), kText);
  }
}

}  // namespace
}  // namespace cfgtool
