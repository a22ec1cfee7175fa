/*
 * Checks which help page the settings editor opens, and what it says when it finds none. Without
 * an installed guide the path comes from a registry value; with one, the guide's topic table picks
 * the page and section. The later tests press F1 in real modal windows and compare the target
 * shown with the guide from the build, then search its HTML for the keys that the pages' fields
 * write. Handlers are queued before OpenGroup or exec, since these return only when the window has
 * closed.
 */
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include <QTest>

#include "config_window.h"
#include "display_settings.h"
#include "fixed_pages.h"
#include "help_checks.h"
#include "help_file.h"
#include "help_window.h"
#include "platform/debug.h"
#include "platform/registry.h"
#include "property_groups.h"
#include "qeltest/gui.h"
#include "settings/settings.h"
#include "temp_dir.h"

namespace cfgtool {
namespace {

// Gives each test a Windows folder of its own through QEL_WINDIR and hides a help window that is
// already there, so that a test starts with no help showing.
class Help : public qeltest::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    ::setenv("QEL_WINDIR", windir.path.c_str(), 1);
    if (qthelp::Window()) qthelp::Window()->hide();
  }
  // A null value creates the key but leaves out HelpFile, which is the second of the three
  // failures ShowHelp explains.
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
    std::ofstream(help + "/guide.html")
        << "<html><body><h2 id=\"settings\">Settings</h2><h3 id=\"system\">System</h3></body></html>";
    // Each line sends a topic to a page and an anchor: 604 goes to the settings heading,
    // cfgtool-system to the system heading below it.
    std::ofstream(help + "/topics.txt") << "# topic page\n604 guide.html#settings\ncfgtool-system guide.html#system\n";
    qelinstall::SetInstallationRoot(windir.File("root"));
    return help;
  }
  void TearDown() override {
    // The root outlives the fixture, so it is reset here; otherwise the next test would still look
    // in this test's folder.
    qelinstall::SetInstallationRoot("");
    GuiTest::TearDown();
  }
  TempDir windir;
};

// The calls go through the lookup one step at a time: no key, a key without the value, a value
// naming a missing file, and at last a file that exists. The first three each show one box, and
// their order in boxes() is the order of the calls.
TEST_F(Help, MissingKeyValueAndFileAreExplained) {
  ShowHelp(nullptr);
  SetHelpFile(nullptr);
  ShowHelp(nullptr);
  std::string missing = windir.File("qel.html");
  SetHelpFile(missing.c_str());
  // The third box is a question; No declines to browse, so no page may be shown afterwards.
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
// guide at the settings editor's section from the main window, and at the
// page's keys from a page (F1).
TEST_F(Help, AnInstalledTreeOpensItsGuideFromTheWindowAndItsPages) {
  const std::string help = InstallGuide();
  ShowHelp(nullptr);
  EXPECT_TRUE(boxes().empty());
  EXPECT_EQ(qthelp::ShownPage(), (qelinstall::HelpTarget{help + "/guide.html", "settings"}));

  // Hidden again so that the page found after F1 comes from the key press and not from the call
  // above.
  qthelp::Window()->hide();
  const std::string settings = windir.File("my.pym");
  std::ofstream(settings, std::ios::binary) << "[Task]\r\nMaxCount=5\r\n";
  CConfigWindow window(nullptr, settings);
  window.show();
  qeltest::when_modal([](QWidget* page) {
    page->activateWindow();
    // If the page does not become active, no key is sent; reject still closes it, so the test
    // fails at the check below instead of waiting in OpenGroup.
    if (QTest::qWaitForWindowActive(page))  // shortcuts need an active window
      QTest::keyClick(page->focusWidget() ? page->focusWidget() : page, Qt::Key_F1);
    static_cast<QDialog*>(page)->reject();
  });
  window.OpenGroup(1);
  EXPECT_EQ(qthelp::ShownPage(), (qelinstall::HelpTarget{help + "/guide.html", "system"})) << "F1 on a page";
  window.close();
}

using Key = std::pair<std::string, std::string>;  // section, key

// The section and key of every field of the page with a table of fields.
std::vector<Key> FieldKeys(std::string_view group) {
  // Integer, boolean and string rows are numbered apart, so a row number names a key only together
  // with its type.
  std::map<int, Key> ints, bools, strings;
  // The setting_next calls go on from a shared position, so it is set back to the start before the
  // three loops.
  setting_rewind();
  for (SettingInfo<int> i; setting_next_int(i);) ints[i.row] = {i.section, i.key};
  for (SettingInfo<bool> b; setting_next_bool(b);) bools[b.row] = {b.section, b.key};
  for (SettingInfo<std::string> t; setting_next_string(t);) strings[t.row] = {t.section, t.key};
  // The GUI page is not among the fixed pages and is added by hand. A group without a control
  // table gives an empty result, and the caller then checks only the key it names itself.
  std::vector<const PageDef*> pages = {&GuiPage()};
  for (const PageDef& p : FixedPages()) pages.push_back(&p);
  std::vector<Key> keys;
  for (const PageDef* p : pages) {
    if (p->group != group) continue;
    for (const ControlDef& c : p->controls) {
      // Check boxes on integer rows, both number edits, combos and sliders all fall through to the
      // integer rows.
      const auto& rows = c.kind == ControlKind::CheckBool ? bools : c.kind == ControlKind::EditString ? strings : ints;
      // at() throws for a row the settings table does not list, so a wrong row in a page's table
      // fails the test.
      keys.push_back(rows.at(c.row));
    }
  }
  return keys;
}

// The HTML of a page's section, from its heading to the next one.
std::string Section(const std::string& file, const std::string& anchor) {
  const std::string html = Bytes(file);
  const std::size_t start = html.find(" id=\"" + anchor + "\"");
  if (start == std::string::npos) return {};
  // The search starts inside the heading's own tag, past its "<h", so it finds the next heading.
  // For the last section find gives npos, and the huge length makes substr run to the end.
  return html.substr(start, html.find("<h", start) - start);
}

// Whether the section's table has the key's row; numbered keys are one row
// ("Dir1 … Dir32").
bool Lists(const std::string& section, const Key& key) {
  const std::string row = "<td>" + key.first + "</td>\n<td><code>" + key.second;
  // The text after the key must close the cell or be a space: "Dir1" matches "Dir1 … Dir32" but
  // not "Dir10". A longer key may come first, so the search goes on after a near miss.
  for (std::size_t at = section.find(row); at != std::string::npos; at = section.find(row, at + 1))
    if (section.compare(at + row.size(), 7, "</code>") == 0 || section.compare(at + row.size(), 1, " ") == 0)
      return true;
  return false;
}

// F1 on each page opens, in the guide the build writes, the page's group of
// the settings reference, which lists the key named here and every key the
// page's fields write.
TEST_F(Help, F1OnEachPageOpensItsKeysInTheGuide) {
  struct Case {
    const char* group;
    const char* anchor;
    Key key;
  };
  const Case cases[] = {
      {"Constants", "constants", {"Consts", "Const1"}},
      {"System", "system", {"Exceptions", "Handler"}},
      {"Priorities", "priorities", {"Prio", "ProcessClass"}},
      {"KLC", "klc", {"KLC", "StackSize"}},
      {"KLs", "kls", {"KLs", "Lib1"}},
      {"RLLs", "rlls", {"RLLParameters", "MaxArgvLength"}},
      {"GUI", "gui", {"PymBox", "Font"}},
      {"Tracing", "tracing", {"Trace", "Override"}},
      {"Logging", "logging", {"Log", "MaxSizeKb"}},
      {"Database", "database", {"NTX", "MaxOpen"}},
      {"Built-In Functions", "built-in-functions", {"Msg", "MaxCount"}},
      {"Directories", "directories", {"IncludeFileDirs", "Dir1"}},
      {"Colors", "colors", {"Colors", "Custom0"}},
      {"Miscellaneous", "miscellaneous", {"Ser", "Ports"}},
  };
  // The cases stand in the order of PropertyGroups, because the index serves as the row for
  // OpenGroup. A new group without a case stops the test here.
  ASSERT_EQ(PropertyGroups().size(), std::size(cases));
  qthelptest::BuiltGuide guide;
  const std::string settings = windir.File("my.pym");
  std::ofstream(settings, std::ios::binary) << "[Task]\r\nMaxCount=5\r\n";
  CConfigWindow window(nullptr, settings);
  window.show();
  for (int row = 0; row < static_cast<int>(std::size(cases)); ++row) {
    const Case& c = cases[row];
    SCOPED_TRACE(c.group);
    ASSERT_EQ(std::string_view(PropertyGroups()[row].name), c.group);
    qelinstall::HelpTarget shown;
    // The handler runs inside OpenGroup, so shown is filled by the time that call returns.
    qeltest::when_modal([&](QWidget* page) {
      shown = qthelptest::PressHelpKey(page);
      static_cast<QDialog*>(page)->reject();
    });
    window.OpenGroup(row);
    const qelinstall::HelpTarget keys = guide.Page("settings.html", c.anchor);
    EXPECT_EQ(shown, keys);
    const std::string section = Section(keys.file, keys.anchor);
    EXPECT_TRUE(Lists(section, c.key)) << c.key.first << " " << c.key.second;
    for (const Key& field : FieldKeys(c.group))
      EXPECT_TRUE(Lists(section, field)) << "a field's key " << field.first << " " << field.second;
  }
  window.close();
}

// The settings editor is modal, and so are its pages: help from either
// scrolls, follows a link and closes while the window stays open.
TEST_F(Help, HelpFromTheModalWindowAndAPageIsUsableWhileTheyStayOpen) {
  qthelptest::BuiltGuide guide;
  const std::string settings = windir.File("my.pym");
  std::ofstream(settings, std::ios::binary) << "[Log]\r\nAppend=1\r\n";
  CConfigWindow window(nullptr, settings);
  qeltest::when_modal([&](QWidget* main) {
    EXPECT_EQ(qthelptest::PressHelpKey(main), guide.Page("workbench.html", "the-settings-editor-cfgtool"));
    qthelptest::ExpectUsableBeside(main);
    // Queued from inside the main window's handler, so it applies to the page that OpenGroup opens
    // on top of that window.
    qeltest::when_modal([&](QWidget* page) {
      EXPECT_EQ(qthelptest::PressHelpKey(page), guide.Page("settings.html", "logging"));
      qthelptest::ExpectUsableBeside(page);
      static_cast<QDialog*>(page)->reject();
    });
    // Rows count from 0, so 8 is the Logging group.
    window.OpenGroup(8);
    // Ends the exec below, which would otherwise not return.
    window.reject();
  });
  window.exec();
  EXPECT_TRUE(boxes().empty());
}

}  // namespace
}  // namespace cfgtool
