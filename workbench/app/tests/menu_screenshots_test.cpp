// A picture of the File menu with its recent projects and files, and of the
// main menu's Project menu while a program window is the active one.
#include <QMenu>
#include <QMenuBar>

#include "main_frame.h"
#include "program_editors.h"
#include "workbench_fixture.h"

namespace wbtest {
namespace {

using MenuScreenshots = WorkbenchTest;

QMenu* MenuTitled(wb::CMainFrame* frame, const QString& title) {
  for (QAction* a : frame->menuBar()->actions())
    if (a->text() == title) return a->menu();
  return nullptr;
}

TEST_F(MenuScreenshots, FileMenuWithRecentFiles) {
  const std::string project = MakeProject("Sales", {"main.ks", "orders.ks"});
  wb::CWorkbenchApp& app = Start();
  ASSERT_TRUE(app.OpenFile(project));
  wb::SetEditors(std::make_unique<wb::CProgramEditors>(app));
  ASSERT_TRUE(app.OpenFile(Path("proj/orders.ks")));
  ASSERT_TRUE(app.OpenFile(Path("proj/main.ks")));
  wb::CMainFrame* frame = app.frame();
  frame->resize(900, 600);
  for (const char* title : {"&File", "&Project"}) {
    QMenu* menu = MenuTitled(frame, title);
    ASSERT_NE(menu, nullptr) << title;
    menu->popup(frame->mapToGlobal(QPoint(10, 30)));
    EXPECT_TRUE(qeltest::screenshot(menu, QString("workbench_menu_") + QString(title).remove('&').toLower()));
    menu->hide();
  }
}

}  // namespace
}  // namespace wbtest
