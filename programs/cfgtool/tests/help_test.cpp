#include <cstdlib>
#include <cstring>
#include <fstream>

#include <QTest>

#include "config_window.h"
#include "help_file.h"
#include "help_window.h"
#include "platform/debug.h"
#include "platform/registry.h"
#include "qeltest/gui.h"
#include "temp_dir.h"

namespace cfgtool {
namespace {

class Help : public qeltest::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    ::setenv("QEL_WINDIR", windir.path.c_str(), 1);
    if (qthelp::Window()) qthelp::Window()->hide();
  }
  void SetHelpFile(const char* value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Halvern\\Velim\\QEL", 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &key, nullptr),
              0);
    if (value) {
      ASSERT_EQ(RegSetValueEx(key, "HelpFile", 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                              static_cast<DWORD>(std::strlen(value) + 1)),
                0);
    }
    RegCloseKey(key);
  }
  // An installed guide under root/ whose table sends the topic to a section.
  std::string InstallGuide() {
    const std::string help = windir.File("root/share/qel/help");
    std::filesystem::create_directories(help);
    std::ofstream(help + "/index.html") << "<html></html>";
    std::ofstream(help + "/guide.html") << "<html><body><h2 id=\"settings\">Settings</h2></body></html>";
    std::ofstream(help + "/topics.txt") << "# topic page\n604 guide.html#settings\n";
    qelinstall::SetInstallationRoot(windir.File("root"));
    return help;
  }
  void TearDown() override {
    qelinstall::SetInstallationRoot("");
    GuiTest::TearDown();
  }
  TempDir windir;
};

TEST_F(Help, MissingKeyValueAndFileAreExplained) {
  ShowHelp(nullptr);
  SetHelpFile(nullptr);
  ShowHelp(nullptr);
  std::string missing = windir.File("qel.html");
  SetHelpFile(missing.c_str());
  answer_boxes(IDNO);
  ShowHelp(nullptr);
  ASSERT_EQ(boxes().size(), 3u);
  EXPECT_EQ(boxes()[0].text,
            "The registry path \"HKEY_LOCAL_MACHINE\\Software\\Halvern\\Velim\\QEL\" was not found. The key "
            "\"HelpFile\" is needed to locate the workbench help file.");
  EXPECT_EQ(boxes()[1].text,
            "The registry key \"HKEY_LOCAL_MACHINE\\Software\\Halvern\\Velim\\QEL\\HelpFile=<filename>\" was not "
            "found. This key is needed to locate the workbench help file.");
  EXPECT_EQ(boxes()[2].text.toStdString(),
            "The workbench Help file, '" + missing + "', was not found. Would you like to browse for it?");
  EXPECT_EQ(qthelp::ShownPage(), qelinstall::HelpTarget{});
  std::ofstream(missing) << "<html>help</html>";
  ShowHelp(nullptr);
  EXPECT_EQ(qthelp::ShownPage(), (qelinstall::HelpTarget{missing, ""})) << "the file the key names, whole";
}

// An installed tree needs no key: the program's own help window opens its
// guide at the settings editor's section, from the main window and from
// the pages alike (F1).
TEST_F(Help, AnInstalledTreeOpensItsGuideFromTheWindowAndItsPages) {
  const std::string help = InstallGuide();
  ShowHelp(nullptr);
  EXPECT_TRUE(boxes().empty());
  EXPECT_EQ(qthelp::ShownPage(), (qelinstall::HelpTarget{help + "/guide.html", "settings"}));

  qthelp::Window()->hide();
  const std::string settings = windir.File("my.pym");
  std::ofstream(settings, std::ios::binary) << "[Task]\r\nMaxCount=5\r\n";
  CConfigWindow window(nullptr, settings);
  window.show();
  qeltest::when_modal([](QWidget* page) {
    page->activateWindow();
    if (QTest::qWaitForWindowActive(page))  // shortcuts need an active window
      QTest::keyClick(page->focusWidget() ? page->focusWidget() : page, Qt::Key_F1);
    static_cast<QDialog*>(page)->reject();
  });
  window.OpenGroup(1);
  EXPECT_EQ(qthelp::ShownPage(), (qelinstall::HelpTarget{help + "/guide.html", "settings"})) << "F1 on a page";
  window.close();
}

}  // namespace
}  // namespace cfgtool
