#include <cstdlib>
#include <cstring>
#include <fstream>

#include "help_file.h"
#include "installation/installation_values.h"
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
    SetHelpOpener([this](const std::string& file, int topic) {
      opened = file + "#" + std::to_string(topic);
      return true;
    });
  }
  void TearDown() override {
    SetHelpOpener(nullptr);
    GuiTest::TearDown();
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
  TempDir windir;
  std::string opened;
};

TEST_F(Help, MissingKeyValueAndFileAreExplained) {
  ShowHelp(nullptr);
  SetHelpFile(nullptr);
  ShowHelp(nullptr);
  std::string missing = windir.File("qel.chm");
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
  EXPECT_TRUE(opened.empty());
  std::ofstream(missing) << "help";
  ShowHelp(nullptr);
  EXPECT_EQ(opened, missing + "#604");
}

// An installed tree needs no key: its guide's page of the topic opens, or
// the guide's contents.
TEST_F(Help, AnInstalledTreeOpensItsGuide) {
  const std::string help = windir.File("root/share/qel/help");
  std::filesystem::create_directories(help);
  std::ofstream(help + "/index.html") << "<html></html>";
  qelinstall::SetInstallationRoot(windir.File("root"));
  ShowHelp(nullptr);
  qelinstall::SetInstallationRoot("");
  EXPECT_TRUE(boxes().empty());
  EXPECT_EQ(opened, help + "/index.html#604");
}

}  // namespace
}  // namespace cfgtool
