// What the installation answers for the machine's key, the settings a first
// run gets from it, what a run still misses, and the help pages.
#include <filesystem>
#include <fstream>

#include "platform/ini.h"
#include "platform/registry.h"
#include "qeltest/gui.h"
#include "installation/installation_values.h"
#include "wbshell/installation.h"
#include "wbshell/user_defaults.h"

namespace {

// Runs the installation lookups and the first-run settings against a scratch directory made for
// each test. Its windows/ folder serves as the Windows directory through QEL_WINDIR, and its root/
// is named as the installation root. SetUp creates windows/ but not root/, so a test begins
// without an installed tree until it calls Install(). The tests then write small files and compare
// the answers with paths under the same directory.
class Installation : public qeltest::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    char pattern[] = "/tmp/wbinstallXXXXXX";
    dir_ = mkdtemp(pattern);
    std::filesystem::create_directories(Path("windows"));
    setenv("QEL_WINDIR", Path("windows").c_str(), 1);
    qelinstall::SetInstallationRoot(Path("root"));
  }
  // QEL_WINDIR belongs to the process, not to the fixture: left set, it would point later code at
  // a directory that is removed here.
  void TearDown() override {
    qelinstall::SetInstallationRoot("");
    unsetenv("QEL_WINDIR");
    std::filesystem::remove_all(dir_);
    GuiTest::TearDown();
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  // Parent folders come first because ofstream creates none. The temporary stream closes at the
  // end of its statement, so the text is in the file on return; an existing file is replaced.
  void Write(const std::string& name, const std::string& text) const {
    std::filesystem::create_directories(std::filesystem::path(Path(name)).parent_path());
    std::ofstream(Path(name)) << text;
  }
  // The installed tree under root/: support folder, plug-in, guide.
  void Install() const {
    Write("root/share/qel/Support/LineConfig.mdb", "");
    Write("root/lib/qel/libdbplug.so", "");
    Write("root/share/qel/help/index.html", "");
    Write("root/share/qel/help/workbench.html", "<h2 id=\"a-new-project\">A new project</h2>");
    Write("root/share/qel/help/topics.txt", "# topic page\n70 workbench.html#a-new-project\n71 gone.html\n");
  }

  std::string dir_;
};

TEST_F(Installation, TheInstalledTreeAnswersWhatTheMachinesKeyDoesNotHold) {
  for (const char* name : {"InstallDirectory", "dbplug", "HelpFile"})
    EXPECT_EQ(qelinstall::InstallationValue(name), "") << name << " without an installed tree";
  EXPECT_EQ(wb::ReadInstallDirectory(), "");
  // The count also covers the three lookups above: they answered empty without raising a box.
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].text.toStdString(), "Cannot find installation at Software\\Halvern\\Velim\\QEL, error 2.");

  Install();
  clear_boxes();
  // The root is not set again after Install(), so the earlier empty answers must not stick.
  EXPECT_EQ(wb::ReadInstallDirectory(), Path("root/share/qel"));
  EXPECT_TRUE(boxes().empty()) << "no warning for an installed tree";
  EXPECT_EQ(qelinstall::InstallationValue("dbplug"), Path("root/lib/qel/libdbplug.so"));
  using Page = qelinstall::HelpTarget;
  EXPECT_EQ(qelinstall::HelpTopic("70"), (Page{Path("root/share/qel/help/workbench.html"), "a-new-project"}));
  // 4711 is not in topics.txt; 71 is listed, but its gone.html is never written.
  for (const char* other : {"4711", "71"})
    EXPECT_EQ(qelinstall::HelpTopic(other), (Page{Path("root/share/qel/help/index.html"), ""}))
        << "the contents for topic " << other << ", which has no page";
  Write("help.html", "");
  EXPECT_EQ(qelinstall::HelpTopicIn(Path("help.html"), "70"), (Page{Path("help.html"), ""})) << "a file, whole";

  // The tree stays installed, so this tests precedence, not a fallback.
  ASSERT_TRUE(plat::RegSetString(HKEY_LOCAL_MACHINE, qelinstall::kInstallationKey, "dbplug", "/opt/my/dbplug.so"));
  EXPECT_EQ(qelinstall::InstallationValue("dbplug"), "/opt/my/dbplug.so") << "the machine's key first";
}

TEST_F(Installation, AFirstRunGetsTheDefaultsTheUserLacksAndARunNamesWhatIsMissing) {
  Write("install/Defaults/QEL.INI", "[DLLs]\nDebug=engined.dll\n[Other]\nKey=1\n");
  Write("install/Defaults/Velim.INI", "[Profile]\nPath=Profile\n");
  // Shares [DLLs] Debug with the defaults but lacks [Other], so one seeding shows both a kept and
  // an added key.
  Write("windows/QEL.INI", "[DLLs]\nDebug=/opt/mine.so\n");
  std::string velim = Path("windows/Velim.INI");
  EXPECT_EQ(wb::MissingRunSettings(),
            "The QEL Runtime cannot start: " + velim + " names no device profile folder ([Profile] Path).");

  wb::SeedUserSettings(Path("install"));
  EXPECT_EQ(plat::IniGet(Path("windows/QEL.INI"), "DLLs", "Debug"), "/opt/mine.so") << "the user's own value stays";
  EXPECT_EQ(plat::IniGet(Path("windows/QEL.INI"), "Other", "Key"), "1");
  EXPECT_EQ(plat::IniGet(velim, "Profile", "Path"), "Profile");
  // The seeded value stays the relative "Profile"; the message shows it resolved against the
  // Windows directory.
  EXPECT_EQ(wb::MissingRunSettings(), "The QEL Runtime cannot start: the device profile folder " +
                                          Path("windows/Profile") + " named in " + velim +
                                          " holds no profile (Profile.bin).");
  EXPECT_FALSE(wb::EnsureSimulatedLineProfile(Path("no-such-writer")));

  Write("windows/Profile/Profile.bin", "");
  EXPECT_EQ(wb::MissingRunSettings(), "");
  // The same missing writer failed above, so the profile's presence alone decides the result.
  EXPECT_TRUE(wb::EnsureSimulatedLineProfile(Path("no-such-writer"))) << "a profile is there: nothing to write";
}

}  // namespace
