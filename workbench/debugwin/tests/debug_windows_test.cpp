/*
 * Drives the debugger's windows without a server or a running program. Each test feeds a task list
 * first, so that the task exists, and then stops on lines of loop.kx, which open the source
 * window. Keys, menus and commands are then applied, and the results are read from the windows,
 * the recorded breakpoint calls and the recorded run-control commands. Since nothing runs for
 * real, a step or resume has no effect until the test feeds the next stop or task list.
 */
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>
#include <map>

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
  // The value heads the menu as a disabled item: it is there to be read, not chosen.
  EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("i=3"));
  EXPECT_FALSE(menu->actions().first()->isEnabled());

  windows->Watches().Add(CWatchVar::Variable(0, kVarI));
  windows->Watches().Add(CWatchVar::Variable(0, kVarName));
  // A duplicate of the first watch, which the list ignores; hence two rows and not three.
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
  // The mark goes as soon as the command succeeds, before any new message is fed.
  EXPECT_FALSE(view->Model().GetLineInfo(11).currentStatement) << "running again";
  StopAt(13);
  EXPECT_TRUE(view->Model().GetLineInfo(12).currentStatement);
  EXPECT_EQ(windows->SourceView(0, kLoop), view) << "the open window is reused";

  Key(view, Qt::Key_F7, Qt::ControlModifier);
  EXPECT_EQ(control.commands.back().first, DebugCommand::Resume);
  // A stopped state in the task list ends the task: its tree item, source window and bar entry all
  // go. The view pointer must not be used after this.
  TaskList(dbg::kTaskStopped);
  EXPECT_EQ(windows->Tree().TaskItem(0), nullptr);
  EXPECT_EQ(windows->SourceView(0, kLoop), nullptr);
  EXPECT_TRUE(windows->Bar().Entries().empty());
}

// A run key does what its context-menu item does, and nothing while the
// item is greyed: Pause on a paused task, Step Out in the program body.
TEST_F(DebugRunWindows, RunKeysDoNothingWhileTheirItemIsGreyed) {
  // inBody is the last field of the stop message, 1 when the task stands in the program body; sent
  // tells whether the item is enabled and the key reaches the run control.
  struct Case {
    const char* name;
    std::int32_t inBody;
    int key;
    Qt::KeyboardModifiers modifiers;
    const char* item;
    bool sent;
  };
  const Case cases[] = {
      {"Step Out in the program body", 1, Qt::Key_F11, Qt::ShiftModifier, "Step &Out", false},
      {"Step Out inside a function", 0, Qt::Key_F11, Qt::ShiftModifier, "Step &Out", true},
      {"Pause while paused", 1, Qt::Key_F7, Qt::NoModifier, "&Pause", false},
      {"Step Next while paused", 1, Qt::Key_F10, Qt::NoModifier, "Step &Next", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The windows are shared by all cases, and a key that was sent leaves the task running, so
    // each case lists the task and stops it afresh.
    TaskList(dbg::kTaskExecuting);
    windows->OnTaskStopped(kdm::kTypeStop, {0, Offset(12), c.inBody});
    DebugSourceView* view = windows->SourceView(0, kLoop);
    ASSERT_NE(view, nullptr);
    auto menu = view->BuildContextMenu(QPoint(1, 1));
    for (QAction* a : menu->actions())
      if (a->text() == QString::fromUtf8(c.item)) {
        EXPECT_EQ(a->isEnabled(), c.sent);
      }
    // Drops what earlier cases sent, so the count below belongs to this key alone.
    control.commands.clear();
    Key(view, c.key, c.modifiers);
    EXPECT_EQ(control.commands.size(), c.sent ? 1u : 0u);
  }
}

// The status text follows the line the task stops at, with the window's title.
TEST_F(DebugRunWindows, TheStatusTextFollowsTheStops) {
  std::vector<QString> shown;
  // The callback writes to a local vector, so it is taken off again at the end, before the vector
  // goes and the windows are torn down.
  windows->statusText = [&](const QString& text) { shown.push_back(text); };
  TaskList(dbg::kTaskExecuting);
  StopAt(12);
  DebugSourceView* view = windows->SourceView(0, kLoop);
  ASSERT_NE(view, nullptr);
  const QString title = QString::fromStdU16String(view->Model().Title());
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(), title + QStringLiteral("  Ln 12 Col 1"));
  Key(view, Qt::Key_F10);
  StopAt(13);
  // Only the last text is compared, since a stop may report more than one.
  EXPECT_EQ(shown.back(), title + QStringLiteral("  Ln 13 Col 1"));
  EXPECT_EQ(view->Model().CursorMarkLine(), 13);
  windows->statusText = nullptr;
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

  // Deleting the view stands for closing its window. The breakpoint stays in the list, which is
  // how the reopened window can show it again.
  delete view;
  EXPECT_EQ(windows->SourceView(0, kLoop), nullptr);
  EXPECT_EQ(windows->Tree().SourceItem(0, kLoop)->picture, kPicSourceClosed);
  ASSERT_TRUE(windows->ShowSource(0, kLoop, 12));
  view = windows->SourceView(0, kLoop);
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->Model().GetLineInfo(11).hasBreakpoint);
  EXPECT_EQ(calls.sets.size(), 2u) << "sent again when the window opens";
}

TEST_F(DebugRunWindows, AFailedRunControlCallEndsTheRun) {
  struct Case {
    std::int32_t result;
    bool ends;
  };
  // The server lost, or the runtime refusing the step: either way the run
  // cannot go on.
  for (Case c : {Case{dbg::kDbgCallFailed, true}, Case{dbg::kDbgNoRuntime, true}, Case{dbg::kDbgOk, false}}) {
    TaskList(dbg::kTaskExecuting);
    StopAt(12);
    DebugSourceView* view = windows->SourceView(0, kLoop);
    ASSERT_NE(view, nullptr);
    bool ended = false;
    // The callback only sets a flag, so the windows stay usable for the next case.
    windows->serverLost = [&] { ended = true; };
    control.result = c.result;
    Key(view, Qt::Key_F10);
    EXPECT_EQ(ended, c.ends) << c.result;
    EXPECT_EQ(view->Model().GetLineInfo(11).currentStatement, c.ends) << "a failed call leaves the task where it stood";
  }
}

TEST_F(DebugRunWindows, NextStatementShowsTheLineThePausedTaskStandsAt) {
  TaskList(dbg::kTaskExecuting);
  // RunCommand hands back the result, which is an error here because no stop has been fed yet.
  EXPECT_NE(windows->RunCommand(DebugCommand::NextStatement, 0), dbg::kDbgOk) << "not paused: nothing to show";
  StopAt(12);
  DebugSourceView* view = windows->SourceView(0, kLoop);
  ASSERT_NE(view, nullptr);
  view->Model().SetCursorMark(7);
  delete view;
  windows->Command(DebugCommand::NextStatement, 0);
  view = windows->SourceView(0, kLoop);
  ASSERT_NE(view, nullptr) << "the window opens again";
  EXPECT_EQ(view->Model().CursorMarkLine(), 12);
  EXPECT_TRUE(view->Model().GetLineInfo(11).currentStatement);
  view->Model().SetCursorMark(7);
  EXPECT_EQ(windows->RunCommand(DebugCommand::NextStatement, 0), dbg::kDbgOk);
  EXPECT_EQ(view->Model().CursorMarkLine(), 12) << "the mark back on the line to run";
  // The windows answer from the stop they already know, so the run control sees no command in the
  // whole test.
  EXPECT_TRUE(control.commands.empty()) << "nothing asked of the server";
  EXPECT_TRUE(boxes().empty());
}

TEST_F(DebugRunWindows, MissingSourceFileIsReported) {
  // The file has to go before the first stop, because that is when the source window would read
  // it.
  std::filesystem::remove(dir.Dir() / "loop.ks");
  TaskList(dbg::kTaskExecuting);
  StopAt(12);
  EXPECT_EQ(windows->SourceView(0, kLoop), nullptr);
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].caption, QStringLiteral("File Open Error"));
  EXPECT_TRUE(boxes()[0].text.startsWith(QStringLiteral("Cannot open source file \"loop.ks\"")));
  // The tree keeps the source's item and marks it as failed, although no window opened.
  EXPECT_EQ(windows->Tree().SourceItem(0, kLoop)->picture, kPicSourceFailed);
}

TEST_F(DebugRunWindows, BreakpointsAndWatchesOutliveTheRunAndMayComeBeforeIt) {
  // Lives outside the windows and is handed to each new set of them, which is how breakpoints and
  // watches pass from one run to the next.
  DebugKeeping keeping(calls);
  auto run = [&] {
    windows = std::make_unique<DebugWindows>(nullptr, calls, control, nullptr, &keeping);
    TaskList(dbg::kTaskExecuting);
  };
  const std::string source = (dir.Dir() / "loop.ks").string();
  keeping.Kept().ToggleLine(source, 7);
  keeping.Kept().ToggleLine(source, 9);  // a comment: no statement to stop at
  const CBreakpoint change = CBreakpoint::VarChange(CWatchVar::Variable(0, kVarI));
  const CWatchVar watched = CWatchVar::Variable(0, kVarName);
  calls.sets.clear();
  run();
  // Offset needs the task's symbols, so this can be worked out only once the run has started.
  const CBreakpoint line = CBreakpoint::Line(0, Offset(7));
  ASSERT_EQ(windows->Breakpoints().Entries().size(), 1u);
  EXPECT_TRUE(windows->Breakpoints().Has(line));
  EXPECT_EQ(calls.sets.size(), 1u) << "sent as the task appears";
  windows->Breakpoints().Add(change);
  windows->Watches().Add(watched);
  windows->ShowWatch();
  WatchWindow* watch = windows->Watch();

  // The old windows go before run() makes new ones. Assigning over them would build the new set
  // first, before the old one had finished with the shared keeping.
  windows.reset();
  EXPECT_EQ(keeping.ExistingWindow(), watch) << "hidden, not destroyed";
  EXPECT_FALSE(watch->isVisible());
  EXPECT_TRUE(keeping.Watches().Entries().empty()) << "no task to watch between runs";
  calls.sets.clear();
  run();
  EXPECT_EQ(windows->Breakpoints().Entries().size(), 2u);
  EXPECT_TRUE(windows->Breakpoints().Has(line));
  EXPECT_TRUE(windows->Breakpoints().Has(change));
  // The line and the variable breakpoint are both sent again for the new run.
  EXPECT_EQ(calls.sets.size(), 2u);
  EXPECT_TRUE(windows->Watches().Has(watched));

  // A task that ends leaves what it had to the next task of its program.
  windows->Breakpoints().Remove(line);
  TaskList(dbg::kTaskStopped);
  EXPECT_TRUE(windows->Breakpoints().Entries().empty());
  TaskList(dbg::kTaskExecuting);
  EXPECT_EQ(windows->Breakpoints().Entries().size(), 1u);
  EXPECT_TRUE(windows->Breakpoints().Has(change));
  // Taking the line out of the run's list took it out of the kept ones too, so the next task got
  // only the variable breakpoint.
  EXPECT_FALSE(keeping.Kept().HasLine(source, 7));
  // The keeping is a local of this test, so the windows using it must go before it does, not in
  // TearDown.
  windows.reset();
}

TEST_F(DebugRunWindows, AnEditorsLineBreakpointReachesTheRunsList) {
  TaskList(dbg::kTaskExecuting);
  StopAt(12);
  DebugSourceView* view = windows->SourceView(0, kLoop);
  ASSERT_NE(view, nullptr);
  const std::string source = (dir.Dir() / "loop.ks").string();
  ASSERT_TRUE(windows->ToggleFileBreakpoint(source, 7));
  ASSERT_EQ(windows->Breakpoints().Entries().size(), 1u);
  // Entries are pointers, so the breakpoint is compared by value: the file and line have become
  // task 0 and a code offset.
  EXPECT_EQ(*windows->Breakpoints().Entries()[0], CBreakpoint::Line(0, Offset(7)));
  EXPECT_EQ(calls.sets.size(), 1u);
  EXPECT_TRUE(view->Model().GetLineInfo(6).hasBreakpoint) << "the source window's margin follows";
  EXPECT_TRUE(windows->HasFileBreakpoint(source, 7));

  view->Model().SetCursorMark(7);
  view->Model().ToggleBreakpoint(windows->Breakpoints());
  EXPECT_FALSE(windows->HasFileBreakpoint(source, 7)) << "one list for both windows";
  EXPECT_EQ(calls.clears.size(), 1u);

  EXPECT_FALSE(windows->ToggleFileBreakpoint(source, 5)) << "no statement starts on line 5";
  EXPECT_FALSE(windows->ToggleFileBreakpoint((dir.Dir() / "other.ks").string(), 7));
  EXPECT_TRUE(windows->Breakpoints().Entries().empty());
}

TEST_F(DebugRunWindows, TasksContextMenuFollowsTheCurrentTask) {
  // Maps the text of each item to whether it is enabled. An item that is not in the menu reads as
  // disabled.
  auto entries = [&](QPoint at) {
    std::map<QString, bool> enabled;
    auto menu = windows->Tasks().BuildContextMenu(at);
    for (QAction* a : menu->actions())
      if (!a->isSeparator()) enabled[a->text()] = a->isEnabled();
    return enabled;
  };
  auto none = entries({1, 1});
  EXPECT_FALSE(none["&Call Stack..."]);
  EXPECT_FALSE(none["&Inspect Variable..."]);
  EXPECT_FALSE(none["&Next Statement"]);
  EXPECT_FALSE(none["&Open"]);

  TaskList(dbg::kTaskExecuting);
  // The menu at an empty spot works on the bar's current task, so one has to be selected first.
  windows->Bar().SelectTask(0);
  auto running = entries({1, 1});
  EXPECT_TRUE(running["&Call Stack..."]);
  EXPECT_FALSE(running["&Next Statement"]) << "the task is not paused";
  StopAt(12);
  EXPECT_TRUE(entries({1, 1})["&Next Statement"]);

  windows->Tasks().ExpandToTasks();
  QTreeWidgetItem* task = windows->Tasks().WidgetItem(windows->Tree().TaskItem(0));
  ASSERT_NE(task, nullptr);
  EXPECT_FALSE(task->isExpanded());
  EXPECT_TRUE(task->parent()->isExpanded()) << "its program shows it";
  QTreeWidgetItem* source = windows->Tasks().WidgetItem(windows->Tree().SourceItem(0, kLoop));
  // An item inside a collapsed branch has no visible rectangle, so the tree is opened before the
  // point is taken.
  windows->Tasks().ExpandAll();
  const QPoint onSource = windows->Tasks().visualItemRect(source).center();
  EXPECT_TRUE(entries(onSource)["&Open"]);
  windows->Tasks().CollapseAll();
  EXPECT_FALSE(windows->Tasks().topLevelItem(0)->isExpanded());
}

TEST_F(DebugRunWindows, InspectWatchesAWholeArray) {
  TaskList(dbg::kTaskExecuting);
  StopAt(12);
  bool shown = false;
  // Set up before the command, because the dialog is modal and the command does not return until
  // it closes. The steps inside run while it is open.
  qeltest::when_modal([&](QWidget* w) {
    shown = true;
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Inspect Variable"));
    auto* names = qeltest::find<QComboBox>(w, QStringLiteral("name"));
    EXPECT_EQ(names->itemText(0), QStringLiteral("i"));
    EXPECT_EQ(qeltest::find<QLineEdit>(w, QStringLiteral("value"))->text(), QStringLiteral("3"));
    // Switches the name list from variables to arrays; the bounds then come from the symbols of
    // arr, which runs from 1 to 10.
    qeltest::click(w, QStringLiteral("Array"));
    EXPECT_EQ(names->currentText(), QStringLiteral("arr"));
    EXPECT_EQ(qeltest::find<QLineEdit>(w, QStringLiteral("last"))->text(), QStringLiteral("10"));
    qeltest::click(w, QStringLiteral("startWatch"));
    qeltest::click(w, QStringLiteral("help"));
    w->activateWindow();
    // F1 is sent to the window itself, so the dialog must be active before the key is pressed.
    ASSERT_TRUE(qeltest::wait_for([w] { return QApplication::activeWindow() == w; }, "Inspect Variable active"));
    QTest::keyClick(w->windowHandle(), Qt::Key_F1);
    qeltest::click(w, QStringLiteral("ok"));
  });
  int helps = 0;
  windows->inspectHelp = [&] { ++helps; };
  windows->Command(DebugCommand::Inspect, 0);
  EXPECT_TRUE(shown);
  EXPECT_EQ(helps, 2) << "Help, then F1";
  // One watch for each element, 1 to 10.
  EXPECT_EQ(windows->Watches().Entries().size(), 10u);
  ASSERT_NE(windows->Watch(), nullptr);
  EXPECT_TRUE(windows->Watch()->isVisible()) << "shown after the watch list changed";
}

}  // namespace
}  // namespace dwtest
