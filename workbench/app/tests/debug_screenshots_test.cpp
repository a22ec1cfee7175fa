// The workbench stopped at a breakpoint of a debugging run: the editor, the
// Tasks window and the source window in the main window, the Current Task
// bar showing the paused task; and the Variables Watch window beside them,
// and as Start Watch in Inspect Variable brings it up; and the run's
// windows where they open with documents not maximised.
#include <QTableWidget>

#include "debug_run_fixture.h"
#include "main_frame.h"
#include "wbshell/profile.h"

namespace wbtest {
namespace {

TEST_F(DebugRunTest, StoppedRunScreenshot) {
  ProgramEditView* editor = OpenLoop();
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(DebugToFirstStop(*editor));
  ASSERT_TRUE(RunToBreakpoint());
  app_->frame()->resize(1100, 760);
  app_->frame()->action(wb::kCmdTile)->trigger();
  EXPECT_TRUE(qeltest::screenshot(app_->frame(), "workbench_debug_stopped"));
}

// Documents not maximised: the Tasks window at the area's top left, the
// Variables Watch under it, the source window beside them, as they open.
TEST_F(DebugRunTest, RunWindowsAsTheyOpenScreenshot) {
  wb::Profile::WriteInt("ChildWindow", "StartMaximized", 0);
  ProgramEditView* editor = OpenLoop();
  ASSERT_NE(editor, nullptr);
  app_->frame()->resize(1100, 760);
  ASSERT_TRUE(DebugToFirstStop(*editor));
  ASSERT_TRUE(RunToBreakpoint());
  CKxFile* kx = Windows()->Run().TaskKxFile(task_);
  ASSERT_NE(kx, nullptr);
  Windows()->Watches().Add(CWatchVar::Variable(task_, kx->FindVar(u"i", -1)));
  app_->frame()->UpdateCommands();
  app_->frame()->action(wb::kCmdVariablesWindow)->trigger();
  EXPECT_TRUE(qeltest::screenshot(app_->frame(), "workbench_debug_windows_placed"));
}

// Debug, Variables Window the first time, a variable watched: the window
// is drawn with its table and buttons.
TEST_F(DebugRunTest, WatchWindowScreenshot) {
  ProgramEditView* editor = OpenLoop();
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(DebugToFirstStop(*editor));
  ASSERT_TRUE(RunToBreakpoint());
  CKxFile* kx = Windows()->Run().TaskKxFile(task_);
  ASSERT_NE(kx, nullptr);
  Windows()->Watches().Add(CWatchVar::Variable(task_, kx->FindVar(u"i", -1)));
  wb::CMainFrame* frame = app_->frame();
  frame->resize(1100, 760);
  frame->UpdateCommands();
  frame->action(wb::kCmdVariablesWindow)->trigger();
  frame->action(wb::kCmdTile)->trigger();
  WatchWindow* watch = Windows()->Watch();
  ASSERT_NE(watch, nullptr);
  EXPECT_TRUE(watch->Table()->isVisible());
  EXPECT_GT(watch->Table()->viewport()->height(), 20);
  ASSERT_EQ(watch->Table()->rowCount(), 1);
  EXPECT_EQ(watch->Table()->item(0, 3)->text(), QStringLiteral("3"));
  EXPECT_TRUE(qeltest::screenshot(frame, "workbench_debug_watch"));
}

// Inspect Variable from the source window, Start Watch, OK: the watch
// window comes up over the maximised source window.
TEST_F(DebugRunTest, WatchStartedScreenshot) {
  ProgramEditView* editor = OpenLoop();
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(DebugToFirstStop(*editor));
  ASSERT_TRUE(RunToBreakpoint());
  wb::CMainFrame* frame = app_->frame();
  frame->resize(1100, 760);
  SourceView()->parentWidget()->showMaximized();
  ASSERT_TRUE(StartWatchFromSourceWindow());
  WatchWindow* watch = Windows()->Watch();
  ASSERT_NE(watch, nullptr);
  EXPECT_TRUE(watch->Table()->isVisible());
  EXPECT_TRUE(qeltest::screenshot(frame, "workbench_debug_watch_started"));
}

}  // namespace
}  // namespace wbtest
