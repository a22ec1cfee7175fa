#include <QMenu>
#include <QTableWidget>

#include "debug_windows_fixture.h"
#include "debugwin/task_pictures.h"

namespace dwtest {
namespace {

TEST_F(DebugRunWindows, StopShowsTheStatementAndValues) {
  TaskList(dbg::kTaskExecuting);
  CTaskTreeItem* task = windows->Tree().TaskItem(0);
  ASSERT_NE(task, nullptr);
  ASSERT_NE(windows->Tasks().WidgetItem(task), nullptr);
  EXPECT_EQ(windows->Tasks().WidgetItem(task)->text(0), QStringLiteral("Task   0"));

  StopAt(12);
  DebugSourceView* view = windows->SourceView(0, kLoop);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->windowTitle(), QStringLiteral("loop.ks [0]"));
  EXPECT_TRUE(view->Model().GetLineInfo(11).currentStatement);
  EXPECT_EQ(view->Model().CursorMarkLine(), 12);
  EXPECT_EQ(task->picture, kPicTaskPaused);
  EXPECT_EQ(windows->Bar().Current(), 0);

  EXPECT_EQ(view->VariableText(WordPoint(*view, 12, u"i")), QStringLiteral("i=3"));
  EXPECT_EQ(view->VariableText(WordPoint(*view, 13, u"name")), QStringLiteral("name=\"abc\""));
  EXPECT_TRUE(view->VariableText(WordPoint(*view, 13, u"pymlog")).isEmpty());
  auto menu = view->BuildContextMenu(WordPoint(*view, 12, u"i"));
  ASSERT_FALSE(menu->actions().isEmpty());
  EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("i=3"));
  EXPECT_FALSE(menu->actions().first()->isEnabled());

  windows->Watches().Add(CWatchVar::Variable(0, kVarI));
  windows->Watches().Add(CWatchVar::Variable(0, kVarName));
  windows->Watches().Add(CWatchVar::Variable(0, kVarI));
  windows->ShowWatch();
  QTableWidget* table = windows->Watch()->Table();
  ASSERT_EQ(table->rowCount(), 2);
  EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("i"));
  EXPECT_EQ(table->item(0, 3)->text(), QStringLiteral("3"));
  EXPECT_EQ(table->item(1, 3)->text(), QStringLiteral("abc"));
}

TEST_F(DebugRunWindows, StepAndResumeUntilTheTaskEnds) {
  TaskList(dbg::kTaskExecuting);
  StopAt(12);
  DebugSourceView* view = windows->SourceView(0, kLoop);
  ASSERT_NE(view, nullptr);
  Key(view, Qt::Key_F10);
  ASSERT_EQ(control.commands.size(), 1u);
  EXPECT_EQ(control.commands[0].first, DebugCommand::StepNext);
  EXPECT_FALSE(view->Model().GetLineInfo(11).currentStatement) << "running again";
  StopAt(13);
  EXPECT_TRUE(view->Model().GetLineInfo(12).currentStatement);
  EXPECT_EQ(windows->SourceView(0, kLoop), view) << "the open window is reused";

  Key(view, Qt::Key_F7, Qt::ControlModifier);
  EXPECT_EQ(control.commands.back().first, DebugCommand::Resume);
  TaskList(dbg::kTaskStopped);
  EXPECT_EQ(windows->Tree().TaskItem(0), nullptr);
  EXPECT_EQ(windows->SourceView(0, kLoop), nullptr);
  EXPECT_TRUE(windows->Bar().Entries().empty());
}

TEST_F(DebugRunWindows, BreakpointsFollowTheirWindows) {
  TaskList(dbg::kTaskExecuting);
  StopAt(7);
  DebugSourceView* view = windows->SourceView(0, kLoop);
  ASSERT_NE(view, nullptr);
  view->Model().SetCursorMark(12);
  view->Model().ToggleBreakpoint(windows->Breakpoints());
  EXPECT_TRUE(view->Model().GetLineInfo(11).hasBreakpoint);
  ASSERT_EQ(calls.sets.size(), 1u);

  delete view;
  EXPECT_EQ(windows->SourceView(0, kLoop), nullptr);
  EXPECT_EQ(windows->Tree().SourceItem(0, kLoop)->picture, kPicSourceClosed);
  ASSERT_TRUE(windows->ShowSource(0, kLoop, 12));
  view = windows->SourceView(0, kLoop);
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->Model().GetLineInfo(11).hasBreakpoint);
  EXPECT_EQ(calls.sets.size(), 2u) << "sent again when the window opens";
}

TEST_F(DebugRunWindows, LostServerEndsTheRun) {
  TaskList(dbg::kTaskExecuting);
  StopAt(12);
  DebugSourceView* view = windows->SourceView(0, kLoop);
  ASSERT_NE(view, nullptr);
  bool ended = false;
  windows->endRun = [&] { ended = true; };
  control.result = dbg::kDbgCallFailed;
  Key(view, Qt::Key_F10);
  EXPECT_TRUE(ended);
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].text, QStringLiteral("The workbench Debugger has lost communication with the QEL Runtime. "
                                            "workbench Debugger cannot continue."));
  EXPECT_TRUE(view->Model().GetLineInfo(11).currentStatement) << "the task's state stays as it was";
}

TEST_F(DebugRunWindows, MissingSourceFileIsReported) {
  std::filesystem::remove(dir.Dir() / "loop.ks");
  TaskList(dbg::kTaskExecuting);
  StopAt(12);
  EXPECT_EQ(windows->SourceView(0, kLoop), nullptr);
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].caption, QStringLiteral("File Open Error"));
  EXPECT_TRUE(boxes()[0].text.startsWith(QStringLiteral("Cannot open source file \"loop.ks\"")));
  EXPECT_EQ(windows->Tree().SourceItem(0, kLoop)->picture, kPicSourceFailed);
}

}  // namespace
}  // namespace dwtest
