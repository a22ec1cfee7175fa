// A debugging session as a user has it, end to end on the engine: a
// breakpoint set in the editor before the run, steps into a function and
// out of it, the next statement shown again, the Tasks window closed and
// brought back, a second run with what the first one kept, and a server
// that dies under the run, noticed without a command, the phone told. A
// watch started in Inspect Variable, the status bar while stepping, the
// run's display on its own engine. And a debugger that cannot start says why.
#include <signal.h>

#include <fstream>
#include <iterator>
#include <string>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>

#include "debug_run_fixture.h"
#include "debugger/debug_client.h"
#include "main_frame.h"
#include "platform/debug.h"
#include "platform/window.h"
#include "task_list_frame.h"
#include "velim/simphone.h"

namespace wbtest {
namespace {

constexpr const char kCallSource[] = R"(dec
  var i : 5, total : 10, r : 5, done : 3;
enddec
program
  i = 1;
  total = 0;
  while (i < 6)
    total = add(total, i);
    i = i + 1;
  endwhile
  done = "yes";
endprogram

func add(a, b)
  r = a + b;
  return r;
endfunc
)";
constexpr int kCallLine = 8, kIncrementLine = 9, kInsideLine = 15, kFirstLine = 5;

class DebugSessionTest : public DebugRunTest {
 protected:
  QAction* Action(int command) const { return app_->frame()->action(command); }
  bool Trigger(int command, const char* what) {
    if (!Wait(
            [&] {
              app_->frame()->UpdateCommands();
              return Action(command)->isEnabled();
            },
            what))
      return false;
    Action(command)->trigger();
    return true;
  }
  // Debug from the editor; the task's kept breakpoints are set when it
  // appears, before its first line runs.
  bool StartRun(ProgramEditView& editor) {
    clear_boxes();
    return DebugToFirstStop(editor) && Wait([this] { return CurrentAt(kFirstLine); }, "the first line");
  }
  bool HasLineBreakpoint(int line) {
    int offset = -1;
    return Windows()->Run().TaskKxFile(task_)->SourceToOffset(file_, line, offset) &&
           Windows()->Breakpoints().Has(CBreakpoint::Line(task_, offset));
  }
  CWatchVar Done() {
    return CWatchVar::Variable(task_, Windows()->Run().TaskKxFile(task_)->FindVar(u"done", -1));
  }
  QWidget* TasksFrame() const { return Windows()->Tasks().parentWidget(); }
  QWidget* WatchFrame() const { return services_->debugger().keeping().ExistingWindow()->parentWidget(); }
  // The watch window as the user sees it: its frame, its table with the
  // watched rows and its buttons, each shown with a size.
  bool WatchDrawn() const {
    WatchWindow* watch = services_->debugger().keeping().ExistingWindow();
    if (!watch || !WatchFrame()->isVisible()) return false;
    for (QWidget* part : std::initializer_list<QWidget*>{watch, watch->Table(), watch->Table()->viewport()})
      if (!part->isVisible() || part->width() < 40 || part->height() < 20) return false;
    for (QPushButton* button : watch->findChildren<QPushButton*>())
      if (!button->isVisible() || button->width() < 10) return false;
    return watch->Table()->rowCount() > 0;
  }
  // Whether the main window's Window menu offers a window of that title.
  bool WindowListed(const QString& title) const {
    QMenu* menu = nullptr;
    for (QAction* a : app_->frame()->menuBar()->actions())
      if (a->text() == QStringLiteral("&Window")) menu = a->menu();
    if (!menu) return false;
    emit menu->aboutToShow();
    for (QAction* a : menu->actions())
      if (a->text().endsWith(QStringLiteral(" ") + title)) return true;
    return false;
  }
};

TEST_F(DebugSessionTest, BreakpointsStepsAndTheTasksWindowAcrossTwoRunsAndALostServer) {
  ProgramEditView* editor = OpenLoop(kCallSource);
  ASSERT_NE(editor, nullptr);
  // Before any run the editor's margin sets a breakpoint for the runs to come.
  editor->MarginClicked(kCallLine - 1);
  wb::CWorkbenchDebugger& debugger = services_->debugger();
  const std::string source = Path("proj/loop.ks");
  EXPECT_TRUE(debugger.HasFileBreakpoint(source, kCallLine));
  // F9 on the caret's line too, on and off again.
  editor->SetCaretPos(0, kIncrementLine - 1);
  QTest::keyClick(editor, Qt::Key_F9);
  EXPECT_TRUE(debugger.HasFileBreakpoint(source, kIncrementLine));
  QTest::keyClick(editor, Qt::Key_F9);
  EXPECT_FALSE(debugger.HasFileBreakpoint(source, kIncrementLine));

  ASSERT_TRUE(StartRun(*editor));
  wb::CMainFrame* frame = app_->frame();
  EXPECT_TRUE(frame->debuggerBar()->isVisible());
  EXPECT_TRUE(HasLineBreakpoint(kCallLine)) << "set on the task before its first line ran";
  EXPECT_TRUE(SourceView()->Model().GetLineInfo(kCallLine - 1).hasBreakpoint);
  // A number typed into the Current Task bar chooses the nearest task.
  QComboBox* box = frame->taskList()->taskBox();
  ASSERT_TRUE(Wait([&] { return InCurrentTaskBar(task_); }, "the task in the Current Task bar"));
  box->lineEdit()->setText(QString::number(task_ + 7));
  QTest::keyClick(box->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(box->currentData().toInt(), task_);
  EXPECT_EQ(box->currentText(), box->itemText(box->currentIndex()));
  EXPECT_EQ(Windows()->Bar().Current(), task_);
  EXPECT_EQ(frame->taskList()->stateLabel()->toolTip(), QStringLiteral("Current Task State (Paused)"));
  // A variable breakpoint and a watch, as the Inspect Variable dialog sets them.
  Windows()->Breakpoints().Add(CBreakpoint::VarChange(Done()));
  Windows()->Watches().Add(Done());
  ASSERT_TRUE(Trigger(wb::kCmdVariablesWindow, "Variables Window"));
  EXPECT_TRUE(WatchDrawn()) << "shown the first time";
  frame->UpdateCommands();
  EXPECT_TRUE(Action(wb::kCmdVariablesWindow)->isChecked());
  // The entry toggles the window, frame and all, its check mark following.
  Action(wb::kCmdVariablesWindow)->trigger();
  EXPECT_FALSE(WatchFrame()->isVisible()) << "no empty frame is left";
  frame->UpdateCommands();
  EXPECT_FALSE(Action(wb::kCmdVariablesWindow)->isChecked());
  Action(wb::kCmdVariablesWindow)->trigger();
  EXPECT_TRUE(WatchDrawn());
  // Inspect Variable hides it meanwhile and shows it again; Esc closes it.
  qeltest::when_modal([this](QWidget* dialog) {
    EXPECT_FALSE(WatchFrame()->isVisible());
    qobject_cast<QDialog*>(dialog)->reject();
  });
  Windows()->ShowInspect(task_);
  EXPECT_TRUE(WatchDrawn());
  QTest::keyClick(Windows()->Watch()->Table(), Qt::Key_Escape);
  EXPECT_FALSE(WatchFrame()->isVisible());
  Action(wb::kCmdVariablesWindow)->trigger();
  Action(wb::kCmdTile)->trigger();
  EXPECT_TRUE(WatchDrawn()) << "tiled";

  // The stop brings the main window back from the task bar.
  frame->showMinimized();
  ASSERT_TRUE(Trigger(wb::kCmdResume, "Resume"));
  ASSERT_TRUE(Wait([this] { return CurrentAt(kCallLine); }, "the line breakpoint"));
  EXPECT_FALSE(frame->isMinimized());
  EXPECT_FALSE(Action(wb::kCmdStepOut)->isEnabled()) << "the program body has no caller";
  ASSERT_TRUE(Trigger(wb::kCmdStepInto, "Step Into"));
  ASSERT_TRUE(Wait([this] { return CurrentAt(kInsideLine); }, "the step into add"));
  ASSERT_TRUE(Trigger(wb::kCmdStepOut, "Step Out inside add"));
  ASSERT_TRUE(Wait([this] { return CurrentAt(kIncrementLine); }, "the caller's next line"));
  EXPECT_FALSE(Action(wb::kCmdStepOut)->isEnabled());

  // Next Statement: the source window's cursor mark back on the line to run.
  SourceView()->Model().SetCursorMark(kFirstLine);
  ASSERT_TRUE(Trigger(wb::kCmdNextStatement, "Next Statement"));
  EXPECT_EQ(SourceView()->Model().CursorMarkLine(), kIncrementLine);

  // A closed Tasks window comes back from the menu.
  qobject_cast<QMdiSubWindow*>(TasksFrame())->close();
  EXPECT_FALSE(TasksFrame()->isVisible());
  frame->UpdateCommands();
  EXPECT_FALSE(Action(wb::kCmdTasksWindow)->isChecked());
  ASSERT_TRUE(Trigger(wb::kCmdTasksWindow, "Tasks Window"));
  EXPECT_TRUE(TasksFrame()->isVisible());
  frame->UpdateCommands();
  EXPECT_TRUE(Action(wb::kCmdTasksWindow)->isChecked());

  // The Tasks tree's and the source windows' commands from the main menu.
  TasksWindow& tasks = Windows()->Tasks();
  ASSERT_TRUE(Trigger(wb::kCmdCollapseTasksTree, "Collapse Tasks Tree"));
  EXPECT_FALSE(tasks.topLevelItem(0)->isExpanded());
  ASSERT_TRUE(Trigger(wb::kCmdExpandTasksTree, "Expand Tasks Tree"));
  EXPECT_TRUE(tasks.WidgetItem(Windows()->Tree().TaskItem(task_))->isExpanded());
  ASSERT_TRUE(Trigger(wb::kCmdCloseAllSources, "Close All"));
  EXPECT_EQ(SourceView(), nullptr);
  frame->UpdateCommands();
  EXPECT_FALSE(Action(wb::kCmdCloseAllSources)->isEnabled()) << "no source window left";
  EXPECT_FALSE(Action(wb::kCmdOpenSource)->isEnabled()) << "no source item selected";
  tasks.setCurrentItem(tasks.WidgetItem(Windows()->Tree().SourceItem(task_, file_)));
  ASSERT_TRUE(Trigger(wb::kCmdOpenSource, "Open Source"));
  ASSERT_NE(SourceView(), nullptr);
  EXPECT_TRUE(CurrentAt(kIncrementLine)) << "the paused task's line marked again";
  EXPECT_TRUE(boxes().empty()) << boxes()[0].text.toStdString();

  app_->OnCommand(wb::kCmdStopDebugging);
  ASSERT_EQ(Windows(), nullptr);
  WatchWindow* watch = debugger.keeping().ExistingWindow();
  ASSERT_NE(watch, nullptr) << "hidden, not destroyed";
  EXPECT_FALSE(watch->isVisible());

  EXPECT_FALSE(WatchFrame()->isVisible()) << "no empty frame between runs";

  // The second run has the breakpoints and the watch of the first.
  ASSERT_TRUE(StartRun(*editor));
  EXPECT_TRUE(HasLineBreakpoint(kCallLine));
  EXPECT_TRUE(Windows()->Breakpoints().Has(CBreakpoint::VarChange(Done())));
  EXPECT_TRUE(Windows()->Watches().Has(Done()));
  ASSERT_TRUE(Trigger(wb::kCmdVariablesWindow, "Variables Window"));
  EXPECT_TRUE(WatchDrawn()) << "in the second run";
  ASSERT_TRUE(Trigger(wb::kCmdResume, "Resume"));
  ASSERT_TRUE(Wait([this] { return CurrentAt(kCallLine); }, "the kept line breakpoint"));

  // The server dies while the task waits for a command: its connection's
  // hang-up says so at once, once, and ends the run; no command is needed.
  ASSERT_EQ(kill(DebugClient().ServerProcessId(), SIGKILL), 0);
  ASSERT_TRUE(Wait([this] { return Windows() == nullptr; }, "the run's end after the server's"));
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].text.toStdString(), wb::kLostCommunication);
  EXPECT_FALSE(app_->state().debugging);
  EXPECT_FALSE(frame->debuggerBar()->isVisible());
  // The workbench goes on: a new run starts.
  EXPECT_TRUE(editor->CommandState(AppCommand::Debug).enabled);
  ASSERT_TRUE(StartRun(*editor));
  EXPECT_TRUE(HasLineBreakpoint(kCallLine));
}

// The user's way to a watch: Inspect Variable from the paused task's source
// window, Start Watch, OK. The window comes up drawn in the document area;
// Debug, Variables Window closes it and brings it back, and the title, the
// Window menu and the area's maximised state follow it.
TEST_F(DebugSessionTest, AWatchStartedInInspectVariableIsDrawnInTheDocumentArea) {
  ProgramEditView* editor = OpenLoop(kCallSource);
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(StartRun(*editor));
  wb::CMainFrame* frame = app_->frame();
  QMdiArea* area = frame->findChild<QMdiArea*>();
  ASSERT_NE(area, nullptr);
  area->activeSubWindow()->showMaximized();
  ASSERT_TRUE(StartWatchFromSourceWindow());
  ASSERT_FALSE(Windows()->Watches().Entries().empty()) << "Start Watch watched the variable";
  QApplication::processEvents();
  EXPECT_TRUE(WatchDrawn()) << "drawn after OK";
  EXPECT_EQ(area->activeSubWindow(), WatchFrame());
  EXPECT_TRUE(frame->windowTitle().contains(QStringLiteral("Variables Watch"))) << frame->windowTitle().toStdString();
  EXPECT_TRUE(WindowListed(QStringLiteral("Variables Watch")));

  // Closed: neither the title nor the Window menu names it any more, and the
  // window that takes over is maximised as the area was.
  frame->UpdateCommands();
  EXPECT_TRUE(Action(wb::kCmdVariablesWindow)->isChecked());
  Action(wb::kCmdVariablesWindow)->trigger();
  EXPECT_FALSE(WatchFrame()->isVisible());
  EXPECT_FALSE(frame->windowTitle().contains(QStringLiteral("Variables Watch"))) << frame->windowTitle().toStdString();
  EXPECT_FALSE(WindowListed(QStringLiteral("Variables Watch")));
  ASSERT_NE(area->activeSubWindow(), nullptr);
  EXPECT_TRUE(area->activeSubWindow()->isMaximized());
  // Back, drawn, and tiled with the others.
  Action(wb::kCmdVariablesWindow)->trigger();
  EXPECT_TRUE(WatchDrawn());
  EXPECT_TRUE(WindowListed(QStringLiteral("Variables Watch")));
  Action(wb::kCmdTile)->trigger();
  EXPECT_TRUE(WatchDrawn()) << "tiled";
  // The Tasks window closed by its frame's button: the same.
  auto* tasks = qobject_cast<QMdiSubWindow*>(TasksFrame());
  area->setActiveSubWindow(tasks);
  tasks->close();
  EXPECT_FALSE(tasks->isVisible());
  EXPECT_FALSE(frame->windowTitle().contains(QStringLiteral("Tasks"))) << frame->windowTitle().toStdString();
  EXPECT_FALSE(WindowListed(QStringLiteral("Tasks")));
}

// Close All closes the run's source windows, Stop Debugging (the Variables
// Watch shown) every window of the run: each time the window left active is
// maximised as the area was, and the main window's title names no closed
// window; at the end the program's window is the active one.
TEST_F(DebugSessionTest, StopDebuggingLeavesTheProgramWindowAsTheAreaWas) {
  ProgramEditView* editor = OpenLoop(kCallSource);
  ASSERT_NE(editor, nullptr);
  wb::CMainFrame* frame = app_->frame();
  QMdiArea* area = frame->findChild<QMdiArea*>();
  auto* editorFrame = qobject_cast<QMdiSubWindow*>(editor->parentWidget());
  ASSERT_NE(editorFrame, nullptr);
  editorFrame->showMaximized();
  ASSERT_TRUE(StartRun(*editor));
  const QString source = QString::fromStdU16String(SourceView()->Model().Title());
  ASSERT_TRUE(StartWatchFromSourceWindow());
  QApplication::processEvents();
  ASSERT_TRUE(WatchFrame()->isVisible());
  ASSERT_TRUE(Trigger(wb::kCmdCloseAllSources, "Close All"));
  ASSERT_TRUE(Windows()->Tree().OpenSources().empty());
  ASSERT_NE(area->activeSubWindow(), nullptr);
  EXPECT_TRUE(area->activeSubWindow()->isMaximized());
  EXPECT_FALSE(frame->windowTitle().contains(source)) << frame->windowTitle().toStdString();
  ASSERT_TRUE(Trigger(wb::kCmdStopDebugging, "Stop Debugging"));
  ASSERT_TRUE(Wait([&] { return Windows() == nullptr && !app_->state().debugging; }, "the run's end"));
  QApplication::processEvents();
  EXPECT_EQ(area->activeSubWindow(), editorFrame);
  EXPECT_TRUE(editorFrame->isMaximized());
  // The area adds the maximised window's title in brackets.
  const QString title = frame->windowTitle();
  EXPECT_TRUE(title.startsWith(QStringLiteral("Sales.gkp - loop.ks"))) << title.toStdString();
  for (const QString& gone : {QStringLiteral("Tasks"), QStringLiteral("Variables Watch"), source})
    EXPECT_FALSE(title.contains(gone)) << title.toStdString();
}

// Stepping: the status bar shows the source window's position once, on the
// line the task stands at; Step Out, greyed in the program body, does
// nothing from its key either.
TEST_F(DebugSessionTest, StepsMoveTheStatusPositionAndAGreyedStepOutKeyDoesNothing) {
  ProgramEditView* editor = OpenLoop(kCallSource);
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(StartRun(*editor));
  wb::CMainFrame* frame = app_->frame();
  QLabel* pane = qeltest::find<QLabel>(frame, "pane1");
  ASSERT_NE(pane, nullptr);
  const QString title = QString::fromStdU16String(SourceView()->Model().Title());
  auto shows = [&](int line) { return pane->text() == QStringLiteral("%1  Ln %2 Col 1").arg(title).arg(line); };
  EXPECT_TRUE(shows(kFirstLine)) << pane->text().toStdString();
  EXPECT_TRUE(frame->statusBar()->currentMessage().isEmpty()) << "one position shown";

  SourceView()->setFocus();
  std::unique_ptr<QMenu> menu = SourceView()->BuildContextMenu(QPoint(1, 1));
  for (QAction* a : menu->actions())
    if (a->text() == QStringLiteral("Step &Out")) {
      EXPECT_FALSE(a->isEnabled());
    }
  QTest::keyClick(SourceView(), Qt::Key_F11, Qt::ShiftModifier);
  EXPECT_TRUE(Windows()->Run().Task(task_)->Paused()) << "Shift+F11 ran the task";

  QTest::keyClick(SourceView(), Qt::Key_F10);
  ASSERT_TRUE(Wait([this] { return CurrentAt(kFirstLine + 1); }, "the step to the next line"));
  EXPECT_TRUE(shows(kFirstLine + 1)) << pane->text().toStdString();
}

// The runtime's display library links the engine. In a debugging run it
// binds to the debugging build that loaded it; a second engine beside it
// would show the control panel from settings of its own, not the project's.
TEST_F(DebugSessionTest, ADebugRunsDisplayBindsToItsOwnEngine) {
  ProgramEditView* editor = OpenLoop(kCallSource);
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(StartRun(*editor));
  std::ifstream file("/proc/" + std::to_string(DebugClient().ServerProcessId()) + "/maps");
  const std::string maps((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  auto mapped = [&](const std::string& name) { return maps.find("/" + name + "\n") != std::string::npos; };
  EXPECT_TRUE(mapped("libengined.so"));
  EXPECT_TRUE(mapped("libengineuid.so")) << "the run has its display";
  EXPECT_FALSE(mapped("libengine.so")) << "a second engine in the run";
  EXPECT_FALSE(mapped("libengineui.so"));
}

// What the simulated telephone is told, recorded by a stand-in for its window.
std::vector<std::pair<WPARAM, LPARAM>> g_phoneHeard;

LRESULT StandInPhone(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == RegisterWindowMessage(kSimPhoneMessage)) g_phoneHeard.emplace_back(wp, lp);
  return DefWindowProc(hwnd, msg, wp, lp);
}

// A server that dies takes the run's line with it unclosed: the phone is
// told what the line's close would have told it.
TEST_F(DebugSessionTest, AServerThatDiesPutsThePhoneBackOnHook) {
  ProgramEditView* editor = OpenLoop(kCallSource);
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(StartRun(*editor));
  g_phoneHeard.clear();
  HWND phone = plat::CreateHiddenWindow(kSimPhoneWindowClass, "SIMPHIDDENNAME", StandInPhone);
  ASSERT_NE(phone, HWND{});
  ASSERT_EQ(kill(DebugClient().ServerProcessId(), SIGKILL), 0);
  const std::vector<std::pair<WPARAM, LPARAM>> goodbye = {{SPM_LINESTATE, 0}, {SPM_APPSTATE, 0}};
  EXPECT_TRUE(Wait(
      [&] {
        MSG msg;
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
        return Windows() == nullptr && g_phoneHeard == goodbye;
      },
      "the run's end and the phone told its line is idle and closed"));
  DestroyWindow(phone);
}

TEST_F(DebugSessionTest, NewAndOpenAskBeforeTheyStopTheDebugger) {
  ProgramEditView* editor = OpenLoop(kCallSource);
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(StartRun(*editor));
  answer_boxes(IDNO);
  app_->OnCommand(wb::kCmdOpen);
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].text, QStringLiteral("This will stop the debugger, continue?"));
  EXPECT_NE(Windows(), nullptr) << "No leaves the run";

  answer_boxes(IDYES);
  bool asked = false;
  qeltest::when_modal([&](QWidget* dialog) {
    asked = true;
    qobject_cast<QDialog*>(dialog)->reject();
  });
  app_->OnCommand(wb::kCmdOpen);
  EXPECT_TRUE(asked) << "the Open dialog after the run ended";
  EXPECT_EQ(Windows(), nullptr);
  EXPECT_FALSE(app_->state().debugging);
}

TEST_F(DebugSessionTest, ADebuggerThatCannotStartSaysWhyInAWindow) {
  Write("windows/QEL.INI", "[DLLs]\nDebug=\n");
  ProgramEditView* editor = OpenLoop(kCallSource);
  ASSERT_NE(editor, nullptr);
  editor->RunCommand(AppCommand::Debug);
  ASSERT_TRUE(Wait([this] { return !boxes().empty(); }, "the server's message"));
  EXPECT_EQ(boxes()[0].caption, QStringLiteral("QEL Debuffer Server"));
  EXPECT_EQ(boxes()[0].text, QStringLiteral("engine Debug DLL name not specified in QEL.INI"));
  EXPECT_EQ(Windows(), nullptr);
  EXPECT_FALSE(app_->state().debugging);
  EXPECT_TRUE(editor->CommandState(AppCommand::Debug).enabled);
}

}  // namespace
}  // namespace wbtest
