// Debugging from the workbench end to end: the program editor's Debug
// compiles and starts the run, the run's windows open in the main window,
// the Current Task bar and the Tasks window list the task, the task
// commands step it and run it to its end.
#include <QComboBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QToolBar>
#include <filesystem>
#include <sys/stat.h>

#include "debug_run_fixture.h"
#include "debugger/debug_client.h"
#include "platform/text.h"
#include "main_frame.h"
#include "wbshell/profile.h"
#include "task_list_frame.h"

namespace wbtest {
namespace {

TEST_F(DebugRunTest, DebugFromTheEditorStopsStepsAndRunsToTheEnd) {
  ProgramEditView* editor = OpenLoop();
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(editor->CommandState(AppCommand::Debug).enabled);
  ASSERT_TRUE(DebugToFirstStop(*editor));
  wb::CMainFrame* frame = app_->frame();
  EXPECT_TRUE(frame->taskBar()->isVisible());
  EXPECT_TRUE(app_->state().debugging);
  EXPECT_FALSE(editor->CommandState(AppCommand::Debug).enabled) << "one run at a time";
  // The run's windows are the main window's documents.
  EXPECT_NE(qobject_cast<QMdiSubWindow*>(SourceView()->parentWidget()), nullptr);
  EXPECT_NE(qobject_cast<QMdiSubWindow*>(Windows()->Tasks().parentWidget()), nullptr);
  EXPECT_NE(Windows()->Tree().TaskItem(task_), nullptr);
  ASSERT_TRUE(Wait([&] { return InCurrentTaskBar(task_); }, "the task in the Current Task bar"));

  ASSERT_TRUE(RunToBreakpoint());
  EXPECT_EQ(frame->taskList()->tasks().current(), task_);
  EXPECT_EQ(frame->taskList()->stateLabel()->toolTip(), QStringLiteral("Current Task State (Paused)"));
  // The program editor's margin reaches the run's breakpoint list.
  editor->MarginClicked(kLoopBreakLine - 1);
  EXPECT_TRUE(Windows()->Breakpoints().Entries().empty());
  editor->MarginClicked(kLoopBreakLine - 1);
  EXPECT_EQ(Windows()->Breakpoints().Entries().size(), 1u);
  EXPECT_TRUE(SourceView()->Model().GetLineInfo(kLoopBreakLine - 1).hasBreakpoint);

  QTest::keyClick(SourceView(), Qt::Key_F10);
  ASSERT_TRUE(Wait([this] { return CurrentAt(kLoopNextLine); }, "the step"));

  SourceView()->Model().SetCursorMark(kLoopBreakLine);
  SourceView()->Model().ToggleBreakpoint(Windows()->Breakpoints());
  EXPECT_TRUE(Windows()->Breakpoints().Entries().empty());
  QTest::keyClick(SourceView(), Qt::Key_F7, Qt::ControlModifier);
  ASSERT_TRUE(Wait([this] { return Windows()->Tree().TaskItem(task_) == nullptr; }, "the task's end"));
  EXPECT_EQ(SourceView(), nullptr) << "its source window closed";
  EXPECT_TRUE(Wait([&] { return !InCurrentTaskBar(task_); }, "the task leaving the Current Task bar"));

  app_->OnCommand(wb::kCmdStopDebugging);
  EXPECT_EQ(Windows(), nullptr);
  EXPECT_FALSE(frame->taskBar()->isVisible());
  EXPECT_FALSE(app_->state().debugging);
  EXPECT_TRUE(boxes().empty()) << boxes()[0].text.toStdString();
}

// The debugger's menu entries open their dialogs on the run.
TEST_F(DebugRunTest, TheBreakpointAndLoadTaskEntriesOpenTheirDialogs) {
  ProgramEditView* editor = OpenLoop();
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(DebugToFirstStop(*editor));
  ASSERT_TRUE(RunToBreakpoint());
  struct Entry {
    int command;
    const char* title;
  };
  for (Entry entry : {Entry{wb::kCmdBreakpoints, "Breakpoints"}, Entry{wb::kCmdAutoBreakpoints, "Automatic Breakpoints"},
                      Entry{wb::kCmdLoadTask, "Load Task"}}) {
    QString title;
    qeltest::when_modal([&](QWidget* dialog) {
      title = dialog->windowTitle();
      qobject_cast<QDialog*>(dialog)->reject();
    });
    app_->frame()->action(entry.command)->trigger();
    EXPECT_TRUE(title.contains(entry.title, Qt::CaseInsensitive)) << title.toStdString();
  }
  EXPECT_EQ(Windows()->Breakpoints().Entries().size(), 1u) << "Cancel keeps the breakpoints";
}

// A task picked in the Tasks window is the main window's current task at
// once: the Current Task bar and the task commands follow it.
TEST_F(DebugRunTest, ATaskPickedInTheTasksWindowBecomesTheCurrentTask) {
  ProgramEditView* editor = OpenLoop();
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(DebugToFirstStop(*editor));
  const std::u16string program = plat::Utf8ToU16(Path("proj/loop"));
  ASSERT_EQ(DebugLoadTask(program.c_str(), 0, nullptr, true), dbg::kDbgOk);
  int second = -1;
  ASSERT_TRUE(Wait(
      [&] {
        for (const ::CDebugTask* task : Windows()->Run().Tasks())
          if (task->number != task_ && Windows()->Tree().TaskItem(task->number)) second = task->number;
        return second != -1;
      },
      "the second task in the Tasks window"));
  wb::CMainFrame* frame = app_->frame();
  TasksWindow& tree = Windows()->Tasks();
  for (int task : {second, task_, second}) {
    tree.setCurrentItem(tree.WidgetItem(Windows()->Tree().TaskItem(task)));
    EXPECT_EQ(frame->taskList()->tasks().current(), task);
    EXPECT_EQ(frame->taskList()->taskBox()->currentData().toInt(), task);
  }
  EXPECT_EQ(frame->taskList()->taskBox()->toolTip(), QStringLiteral("Current Task"));
}

// With documents not maximised the run's windows share the document area:
// the Tasks window at its top left, the source beside it, each whole inside
// and at a useful size.
TEST_F(DebugRunTest, TheRunsWindowsShareTheDocumentArea) {
  wb::Profile::WriteInt("ChildWindow", "StartMaximized", 0);
  ProgramEditView* editor = OpenLoop();
  ASSERT_NE(editor, nullptr);
  app_->frame()->resize(900, 700);
  ASSERT_TRUE(DebugToFirstStop(*editor));
  QMdiArea* area = app_->frame()->findChild<QMdiArea*>();
  const QRect inside(QPoint(0, 0), area->viewport()->size());
  QWidget* tasks = Windows()->Tasks().parentWidget();
  QWidget* source = SourceView()->parentWidget();
  EXPECT_TRUE(inside.contains(tasks->geometry()));
  EXPECT_TRUE(inside.contains(source->geometry()));
  EXPECT_EQ(tasks->pos(), QPoint(0, 0));
  EXPECT_GE(tasks->width(), inside.width() / 4);
  EXPECT_GE(tasks->height(), inside.height() / 2);
  EXPECT_GE(source->x(), tasks->geometry().right()) << "beside the Tasks window";
  EXPECT_GE(source->width(), inside.width() / 2);
  EXPECT_GE(source->height(), inside.height() / 2);
  // The Variables Watch needs more than its share: it gets its least size,
  // buttons and all, still inside the area.
  app_->frame()->UpdateCommands();
  app_->frame()->action(wb::kCmdVariablesWindow)->trigger();
  ASSERT_NE(Windows()->Watch(), nullptr);
  QWidget* watch = Windows()->Watch();
  EXPECT_TRUE(inside.contains(watch->parentWidget()->geometry()));
  EXPECT_GE(watch->width(), watch->minimumSizeHint().width());
  EXPECT_GE(watch->height(), watch->minimumSizeHint().height());
}

// Debug > Stop Debugging while the task is paused at a breakpoint, its
// source window open: the run and its windows end, the main window goes on.
TEST_F(DebugRunTest, StopDebuggingWhilePausedEndsTheRunAndKeepsTheMainWindow) {
  ProgramEditView* editor = OpenLoop();
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(DebugToFirstStop(*editor));
  ASSERT_TRUE(RunToBreakpoint());
  ASSERT_NE(SourceView(), nullptr);
  QAction* stop = qeltest::find_action(app_->frame(), "S&top Debugging");
  ASSERT_NE(stop, nullptr);
  ASSERT_TRUE(stop->isEnabled());
  stop->trigger();
  EXPECT_EQ(Windows(), nullptr);
  EXPECT_FALSE(app_->state().debugging);
  // The windows' deferred deletions run, and the editor can debug again.
  EXPECT_TRUE(Wait([&] { return editor->CommandState(AppCommand::Debug).enabled; }, "Debug enabled again"));
  EXPECT_TRUE(app_->frame()->isVisible());
  EXPECT_NE(app_->frame()->FindDocument(wb::DocType::Program, "loop.ks"), nullptr) << "the program stays open";
  EXPECT_TRUE(boxes().empty()) << boxes()[0].text.toStdString();
}

// A settings file that refuses the program's name (read-only, root too)
// ends the debugging run before the runtime starts, with the file and the
// cause in the box; the file stays as it was.
TEST_F(DebugRunTest, SettingsThatCannotNameTheProgramEndTheRunWithTheirError) {
  ProgramEditView* editor = OpenLoop();
  ASSERT_NE(editor, nullptr);
  const std::string before = Read("proj/Sales.pym");
  ASSERT_EQ(::chmod(Path("proj/Sales.pym").c_str(), 0444), 0);
  editor->RunCommand(AppCommand::Debug);
  ASSERT_TRUE(Wait([this] { return !boxes().empty(); }, "the settings file's error"));
  EXPECT_EQ(boxes()[0].text.toStdString(), "Cannot write [AutoStart] KXProgram1 into " +
                                                app_->project()->projectDir() + "/Sales.pym: Access denied.");
  EXPECT_TRUE(Wait([&] { return editor->CommandState(AppCommand::Debug).enabled; }, "Debug enabled again"));
  EXPECT_FALSE(app_->state().debugging);
  EXPECT_EQ(Windows(), nullptr);
  EXPECT_EQ(Read("proj/Sales.pym"), before);
  EXPECT_EQ(boxes().size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(Path("proj/QEL.log"))) << "no runtime started";
  ::chmod(Path("proj/Sales.pym").c_str(), 0644);
}

// What a task logged is in QEL.log on disk while it stands at a
// breakpoint, not only once the run has ended.
TEST_F(DebugRunTest, QelLogIsCurrentWhileTheTaskStandsAtABreakpoint) {
  // The loop with its first line logging.
  std::string source = LoopSource();
  const std::string first = "  name = \"abc\";";
  source.replace(source.find(first), first.size(), "  pymlog(\"logged before the stop\");");
  ProgramEditView* editor = OpenLoop(source.c_str());
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(DebugToFirstStop(*editor));
  ASSERT_TRUE(RunToBreakpoint());
  auto logged = [this] {
    std::string bytes = Read("proj/QEL.log");
    std::u16string text(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2);
    return text.find(u"logged before the stop") != std::u16string::npos;
  };
  EXPECT_TRUE(Wait(logged, "the line in QEL.log"));
}

}  // namespace
}  // namespace wbtest
