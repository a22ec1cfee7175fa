// Pictures of the settings editor for a person to look at: the main window,
// each page and the help that F1 on a page opens.
#include <QDir>
#include <fstream>
#include <QListWidget>

#include "config_window.h"
#include "display_pages.h"
#include "help_checks.h"
#include "help_window.h"
#include "property_groups.h"
#include "qeltest/gui.h"
#include "temp_dir.h"

namespace cfgtool {
namespace {

using Screenshots = qeltest::GuiTest;

// Takes the pictures without user input. The pages are built directly from their groups rather
// than through OpenGroup, so no modal loop has to be ended for them.
TEST_F(Screenshots, MainWindowAndPages) {
  TempDir dir;
  QString before = QDir::currentPath();
  // OnNew creates its document in the current folder, so that is the temporary one for the length
  // of the call. The setting is process-wide and is put back at once.
  QDir::setCurrent(QString::fromStdString(dir.path));
  CConfigWindow window(nullptr, "");
  window.OnNew();
  QDir::setCurrent(before);
  EXPECT_TRUE(window.document().isOpen());
  auto* groups = qeltest::find<QListWidget>(&window, "1000");
  // Selecting a row fills the description, so the picture shows it with text.
  groups->setCurrentRow(1);
  EXPECT_TRUE(qeltest::screenshot(&window, "cfgtool_main"));
  for (const PropertyGroup& group : PropertyGroups()) {
    std::unique_ptr<QDialog> page = group.page(&window);
    QString name = QString("cfgtool_page_%1").arg(group.name).toLower().replace(' ', '_').replace('-', '_');
    EXPECT_TRUE(qeltest::screenshot(page.get(), name));
  }
  CGuiPage gui(&window);
  // Has to be arranged before OnFont, which blocks until the dialog ends; the callback's reject is
  // what lets it return.
  qeltest::when_modal([](QWidget* d) {
    EXPECT_TRUE(qeltest::screenshot(d, "cfgtool_font_dialog"));
    static_cast<QDialog*>(d)->reject();
  });
  gui.OnFont();
  qeltest::when_modal([](QWidget* d) {
    EXPECT_TRUE(qeltest::screenshot(d, "cfgtool_color_dialog"));
    static_cast<QDialog*>(d)->reject();
  });
  gui.OnBackground();
}

TEST_F(Screenshots, HelpFromAPage) {
  qthelptest::BuiltGuide guide;
  TempDir dir;
  const std::string settings = dir.File("my.pym");
  std::ofstream(settings, std::ios::binary) << "[Log]\r\nAppend=1\r\n";
  CConfigWindow window(nullptr, settings);
  window.show();
  // Runs while OpenGroup is blocked in the page's exec, the time when the help key is bound to the
  // page. Rejecting the page afterwards ends that loop and leaves the document unmodified.
  qeltest::when_modal([](QWidget* page) {
    qthelptest::PressHelpKey(page);
    EXPECT_TRUE(qeltest::screenshot(qthelp::Window(), "cfgtool_help_from_logging_page"));
    static_cast<QDialog*>(page)->reject();
  });
  window.OpenGroup(8);
}

}  // namespace
}  // namespace cfgtool
