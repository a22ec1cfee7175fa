// Pictures of the document windows' commands: the options sheet's two
// pages, the Edit menu over a program and a program's print preview; and
// document windows opened one after the other, not maximised.
#include <QMenu>
#include <QMenuBar>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QTabWidget>

#include "main_frame.h"
#include "options_sheet.h"
#include "print_commands.h"
#include "program_editors.h"
#include "wbshell/new_file.h"
#include "wbshell/profile.h"
#include "workbench_fixture.h"

namespace wbtest {
namespace {

using EditingScreenshots = WorkbenchTest;

TEST_F(EditingScreenshots, OptionsEditMenuAndPrintPreview) {
  wb::CWorkbenchApp& app = Start({MakeProject("Sales", {"main.ks"})});
  wb::SetEditors(std::make_unique<wb::CProgramEditors>(app));
  wb::CMainFrame* frame = app.frame();
  frame->resize(1000, 700);

  wb::CCellPropertySheet sheet(*app.project(), frame);
  EXPECT_TRUE(qeltest::screenshot(&sheet, "workbench_options_compiler"));
  sheet.pages()->setCurrentIndex(1);
  EXPECT_TRUE(qeltest::screenshot(&sheet, "workbench_options_runtime"));

  Write("proj/main.ks", wb::kNewProgramText);
  ASSERT_TRUE(app.OpenFile(Path("proj/main.ks")));
  wb::ProgramDocument* doc = frame->ActiveDocument();
  ASSERT_NE(doc, nullptr);
  frame->UpdateCommands();
  QMenu* edit = nullptr;
  for (QAction* a : frame->menuBar()->actions())
    if (a->text() == "&Edit") edit = a->menu();
  ASSERT_NE(edit, nullptr);
  edit->popup(frame->mapToGlobal(QPoint(60, 30)));
  EXPECT_TRUE(qeltest::screenshot(edit, "workbench_edit_menu"));
  edit->hide();

  QPrintPreviewDialog preview(&frame->printing().printer(), frame);
  QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                   [doc](QPrinter* printer) { doc->Print(*printer); });
  preview.resize(800, 900);
  if (auto* widget = preview.findChild<QPrintPreviewWidget*>()) widget->setZoomMode(QPrintPreviewWidget::FitToWidth);
  EXPECT_TRUE(qeltest::screenshot(&preview, "workbench_print_preview"));
}

// Three programs and the Runtime Log opened with documents not maximised:
// each window whole inside the area, cascaded below the one before.
TEST_F(EditingScreenshots, DocumentsOpenCascadedInsideTheArea) {
  wb::Profile::WriteInt("ChildWindow", "StartMaximized", 0);
  wb::CWorkbenchApp& app = Start({MakeProject("Sales", {"main.ks", "orders.ks", "stock.ks"})});
  wb::SetEditors(std::make_unique<wb::CProgramEditors>(app));
  wb::CMainFrame* frame = app.frame();
  frame->resize(1000, 700);
  for (const char* name : {"main.ks", "orders.ks", "stock.ks"}) {
    Write(std::string("proj/") + name, wb::kNewProgramText);
    ASSERT_TRUE(app.OpenFile(Path(std::string("proj/") + name)));
  }
  Write("proj/QEL.log", "261214 031310.65 main:008b[0] digits 42#\r\n");
  frame->UpdateCommands();
  frame->action(wb::kCmdRuntimeLog)->trigger();
  EXPECT_EQ(frame->documents().size(), 4u);
  EXPECT_TRUE(qeltest::screenshot(frame, "workbench_documents_cascaded"));
}

}  // namespace
}  // namespace wbtest
