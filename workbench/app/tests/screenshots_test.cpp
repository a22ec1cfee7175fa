// Pictures of the workbench for a person to look at: the main window with
// a project open, at a first start and with its project closed, the New
// dialog, the text colour dialog, a floating Output window and the help
// window.
#include <QTest>

#include <QToolBar>
#include <filesystem>

#include "build_controller.h"
#include "colour_dialog.h"
#include "editor_options_dialog.h"
#include "file_dialogs.h"
#include "help.h"
#include "help_window.h"
#include "task_list_frame.h"
#include "main_frame.h"
#include "new_dialog.h"
#include "wbshell/installation.h"
#include "wbshell/new_file.h"
#include "output_bar.h"
#include "project_bar.h"
#include "wbshell/profile.h"
#include "workbench_fixture.h"

namespace wbtest {
namespace {

using Screenshots = WorkbenchTest;

// The help window over this build's guide, at the program editor's topic.
TEST_F(Screenshots, HelpWindow) {
  std::filesystem::create_directories(Path("share/qel"));
  std::filesystem::create_directory_symlink(std::string(std::getenv("QEL_BUILD_DIR")) + "/share/qel/help",
                                            Path("share/qel/help"));
  Start();
  ASSERT_TRUE(wb::ShowHelp(wb::kHelpProgramEditor));
  EXPECT_TRUE(qeltest::screenshot(qthelp::Window(), "workbench_help"));
}

TEST_F(Screenshots, Workbench) {
  std::string project = MakeProject("Sales", {"main.ks", "util.fun", "prompts.inc", "orders.ks", "orders.dec"});
  wb::CWorkbenchApp& app = Start({project});
  wb::CMainFrame* frame = app.frame();
  frame->resize(1000, 700);
  frame->ShowOutputBar();
  frame->projectBar()->tree()->expandAll();
  frame->AddOutputLine("Compiling main.ks");
  frame->AddOutputLine(QString::fromStdString(Path("proj/main.ks") + "(12) : Error: unknown name 'caller'"));
  frame->AddOutputLine("Compilation Complete");
  Write("proj/main.ks", wb::kNewProgramText);
  wb::SetEditors(nullptr);  // the read-only viewer, until the editor registers
  app.OpenFile(Path("proj/main.ks"));
  EXPECT_TRUE(qeltest::screenshot(frame, "workbench_main_window"));

  wb::CNewDialog newDialog(frame, true, "", "");
  EXPECT_TRUE(qeltest::screenshot(&newDialog, "workbench_new_dialog"));

  wb::CTextColorDlg colours(frame, frame->textColors(), nullptr);
  EXPECT_TRUE(qeltest::screenshot(&colours, "workbench_text_colors"));

  wb::CDlgCustomFileSaveAs saveAs({"ANSI", "Unicode"}, QString::fromStdString(Path("proj/main.ks")),
                                  "All Files (*.*)|*.*|Text Files (*.ks; *.fun)|*.ks; *.fun||");
  saveAs.resize(700, 450);
  EXPECT_TRUE(qeltest::screenshot(&saveAs, "workbench_save_as"));
  wb::CEditorOptionsDlg options(frame, frame->editorSettings(), {"Courier New", "DejaVu Sans Mono"});
  EXPECT_TRUE(qeltest::screenshot(&options, "workbench_editor_options"));

  frame->outputBar()->ToggleDocking();
  frame->outputBar()->resize(600, 200);
  EXPECT_TRUE(qeltest::screenshot(frame->outputBar(), "workbench_output_floating"));
}

// As a first start places it, a program in a window of its own; then the
// project closed, its window still there for the next one.
TEST_F(Screenshots, FirstStartAndClosedProject) {
  wb::Profile::WriteInt("ChildWindow", "StartMaximized", 0);
  wb::CWorkbenchApp& app = Start({MakeProject("Sales", {"main.ks", "util.fun"})});
  Write("proj/main.ks", wb::kNewProgramText);
  wb::SetEditors(nullptr);  // the read-only viewer
  app.OpenFile(Path("proj/main.ks"));
  EXPECT_TRUE(qeltest::screenshot(app.frame(), "workbench_first_start"));
  ASSERT_TRUE(app.CloseProject());
  EXPECT_TRUE(qeltest::screenshot(app.frame(), "workbench_project_closed"));
}

TEST_F(Screenshots, FailedCompileAndCurrentTaskBar) {
  std::filesystem::create_directory_symlink(std::string(getenv("QEL_BUILD_DIR")) + "/bin", Path("bin"));
  std::string project = MakeProject("Sales", {"main.ks"});
  Write("proj/Sales.pym", "[AutoStart]\n");
  Write("proj/main.ks", "program\n  pymlog(\"hello\");\n  nosuchword(1);\nendprogram\n");
  wb::CWorkbenchApp& app = Start({project});
  app.project()->SetSettingsFilename("Sales.pym");
  wb::CMainFrame* frame = app.frame();
  frame->resize(1000, 700);
  wb::CBuildController& build = *app.build();
  ASSERT_TRUE(build.sequence().OnCompile({"main.ks", false}));
  ASSERT_TRUE(qeltest::wait_for([&] { return !build.driver().busy() && !build.sequence().active(); }, "the compile",
                                30000));
  EXPECT_TRUE(qeltest::screenshot(frame, "workbench_failed_compile"));

  frame->ShowDebugBars(3);
  frame->taskBar()->show();
  frame->debuggerBar()->show();
  frame->taskList()->OnTaskList({{u"/proj/main.kx", u"/proj/orders.kx"}, {{0, 1, 0}, {1, 2, 105}, {0, 6, 0}}});
  frame->taskList()->tasks().SelectDebugTask(1);
  EXPECT_TRUE(qeltest::screenshot(frame, "workbench_current_task_bar"));
}

}  // namespace
}  // namespace wbtest
