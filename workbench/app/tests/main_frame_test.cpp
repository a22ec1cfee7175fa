// The main window: its first start, the stored layout, start-up with a
// project, the command states, hidden menus and the simulated telephone.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <QToolBar>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "main_frame.h"
#include "output_bar.h"
#include "project_bar.h"
#include "wbshell/profile.h"
#include "workbench_fixture.h"

namespace wbtest {
namespace {

using MainFrame = WorkbenchTest;

// Two starts run in one test. What the first leaves when it stops is what the second has to
// restore, so Stop must come between them.
TEST_F(MainFrame, FirstStartUsesTheDefaultsAndTheNextStartTheStoredLayout) {
  wb::CWorkbenchApp& app = Start();
  EXPECT_TRUE(welcomeShown_);
  wb::CMainFrame* frame = app.frame();
  // Most of the screen, all of it on the screen.
  const QRect screen = frame->screen()->availableGeometry();
  EXPECT_TRUE(screen.contains(frame->geometry())) << frame->geometry().width() << "x" << frame->geometry().height();
  // The product comes before the division: on a screen 800 wide, 800 * 3 / 4 asks for at least
  // 600, while 3 / 4 taken first would be 0 in integers.
  EXPECT_GE(frame->width(), screen.width() * 3 / 4);
  EXPECT_GE(frame->height(), screen.height() * 3 / 4);
  // A QRect built from two points includes both corners, so this one is 550 wide and 350 high (599
  // - 50 + 1 and 399 - 50 + 1).
  frame->setGeometry(QRect(QPoint(50, 50), QPoint(599, 399)));
  EXPECT_FALSE(frame->outputBar()->isVisible());
  EXPECT_FALSE(frame->projectBar()->isVisible());
  EXPECT_FALSE(frame->isMaximized());

  frame->action(wb::kCmdOutputWindow)->trigger();
  EXPECT_TRUE(frame->outputBar()->isVisible());
  Stop();
  EXPECT_EQ(wb::Profile::GetInt("OutputBarSize", "visible", 0), wb::kBarVisible);
  // The Project Window keeps its state under ProgramSize. It stayed hidden in this run, so its
  // entry must differ from the Output bar's.
  EXPECT_EQ(wb::Profile::GetInt("ProgramSize", "visible", 0), wb::kBarHidden);

  wb::CMainFrame* next = Start().frame();
  EXPECT_TRUE(next->outputBar()->isVisible());
  EXPECT_EQ(next->geometry(), QRect(QPoint(50, 50), QPoint(599, 399))) << "as the user left it";
}

// Its title fits in the Project Window with or without a project; the next
// start gives it the width it was left at, but never one too narrow.
TEST_F(MainFrame, TheProjectWindowKeepsAUsableWidth) {
  wb::CWorkbenchApp& app = Start({MakeProject("Sales", {"main.ks"})});
  wb::CProjectBar* bar = app.frame()->projectBar();
  // Measured in the bar's own font while a project is open; the checks below, with and without a
  // project, compare against this one width.
  const int title = bar->fontMetrics().horizontalAdvance(bar->windowTitle());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(app.frame()));
  ASSERT_TRUE(app.CloseProject());
  // The tree may outlive the CloseProject call, so the test waits for it to go and then lets
  // pending events run before it reads the width.
  ASSERT_TRUE(qeltest::wait_for([&] { return bar->tree() == nullptr; }, "the tree gone"));
  QApplication::processEvents();
  EXPECT_GT(bar->width(), title) << "without a project";
  Stop();

  // One width below the title's and one meant to be above it. The title's width depends on the
  // font, so the branch below compares instead of assuming: a stored 300 must come back as 300 if
  // the title is narrower, otherwise the bar just has to exceed the title.
  for (int stored : {40, 300}) {
    SCOPED_TRACE(stored);
    // Written while no workbench runs, so that the next start finds it.
    wb::Profile::WriteInt("ProgramSize", "cx", stored);
    wb::CProjectBar* next = Start().frame()->projectBar();
    ASSERT_TRUE(next->isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app_->frame()));
    if (stored > title) EXPECT_EQ(next->width(), stored);
    else EXPECT_GT(next->width(), title);
    Stop();
  }
}

// A document window opened outside the maximised mode takes most of the
// document area, not the few lines of its view's own size.
TEST_F(MainFrame, ADocumentWindowOpensAtAUsefulSize) {
  wb::Profile::WriteInt("ChildWindow", "StartMaximized", 0);
  wb::CWorkbenchApp& app = Start({MakeProject("Sales", {"main.ks"})});
  ASSERT_TRUE(QTest::qWaitForWindowExposed(app.frame()));
  ASSERT_TRUE(app.OpenFile(Path("proj/main.ks")));
  QMdiArea* area = app.frame()->findChild<QMdiArea*>();
  ASSERT_NE(area, nullptr);
  QMdiSubWindow* window = area->activeSubWindow();
  ASSERT_NE(window, nullptr);
  // A maximised window would pass the two size checks without proving anything, so that case is
  // ruled out first.
  EXPECT_FALSE(window->isMaximized());
  EXPECT_GE(window->width(), area->viewport()->width() / 2);
  EXPECT_GE(window->height(), area->viewport()->height() / 2);
}

// Two ways of hiding are told apart: the end of a run, which the next run undoes, and the user's
// own command, which it respects.
TEST_F(MainFrame, TheDebuggerBarsShowForARunUnlessTheUserHidThem) {
  wb::CMainFrame* frame = Start().frame();
  EXPECT_FALSE(frame->debuggerBar()->isVisible()) << "no run";
  frame->ShowDebugBars(3);
  EXPECT_TRUE(frame->debuggerBar()->isVisible()) << "nothing stored: shown";
  EXPECT_TRUE(frame->taskBar()->isVisible());
  // The bar is showing at this point, so the command hides it. HideDebugBars then hides the task
  // bar as well, and only that one may return with the next run.
  frame->action(wb::kCmdDebuggerToolbar)->trigger();
  frame->HideDebugBars();
  frame->ShowDebugBars(3);
  EXPECT_FALSE(frame->debuggerBar()->isVisible()) << "hidden by the user";
  EXPECT_TRUE(frame->taskBar()->isVisible());
}

TEST_F(MainFrame, ShowCommandThreeStartsMaximised) {
  wb::Profile::WriteInt("Window", "showCmd", wb::kShowMaximized);
  EXPECT_TRUE(Start().frame()->isMaximized());
}

TEST_F(MainFrame, AProjectOnTheCommandLineSkipsTheWelcome) {
  std::string project = MakeProject("Sales", {"main.ks", "util.fun"});
  wb::CWorkbenchApp& app = Start({project});
  EXPECT_FALSE(welcomeShown_);
  ASSERT_NE(app.project(), nullptr);
  EXPECT_EQ(app.frame()->windowTitle(), "Sales.gkp");
  EXPECT_TRUE(app.frame()->projectBar()->isVisible());
}

TEST_F(MainFrame, CompileApplicationFollowsTheTreeSelection) {
  wb::CWorkbenchApp& app = Start({MakeProject("Sales", {"main.ks", "util.fun"})});
  wb::CMainFrame* frame = app.frame();
  wb::CProjectTreeCtrl* tree = frame->projectBar()->tree();
  ASSERT_NE(tree, nullptr);
  // Searches the whole tree for an exact label and stops at the first hit, so a size of 1 means
  // found, not unique. A failed ASSERT leaves just this lambda; the test itself carries on with
  // the old selection.
  auto select = [&](const QString& label) {
    QModelIndexList found = frame->projectBar()->model()->match(
        frame->projectBar()->model()->index(0, 0), Qt::DisplayRole, label, 1, Qt::MatchRecursive | Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << label.toStdString();
    tree->setCurrentIndex(found.front());
  };
  QAction* compile = frame->action(wb::kCmdCompileApplication);
  select("util.fun");
  EXPECT_FALSE(compile->isEnabled());
  EXPECT_EQ(compile->text(), "C&ompile Application");
  select("main.ks");
  EXPECT_TRUE(compile->isEnabled());
  EXPECT_EQ(compile->text(), "C&ompile main.ks");
  // The application's node stands for its program, in all three.
  select("Application main");
  for (int command : {wb::kCmdCompileApplication, wb::kCmdRunApplication, wb::kCmdDebugApplication})
    EXPECT_TRUE(frame->action(command)->isEnabled()) << frame->action(command)->text().toStdString();
  // The caption names the program file even though the selected node is labelled "Application
  // main".
  EXPECT_EQ(compile->text(), "C&ompile main.ks");
}

TEST_F(MainFrame, MenuHideTakesTheProjectMenuAway) {
  // The file has to be in place before Start, since the menus are checked right after it.
  Write("windows/QEL.INI", "[MenuHide]\nProject\n[ShortcutKeyHide]\nF10\n");
  wb::CWorkbenchApp& app = Start({MakeProject("Sales", {"main.ks"})});
  QStringList titles;
  for (QAction* a : app.frame()->menuBar()->actions()) titles << a->text();
  EXPECT_FALSE(titles.contains("&Project")) << titles.join(",").toStdString();
  // Also shows that the list was filled; an empty one would satisfy the check for the missing
  // Project menu.
  EXPECT_TRUE(titles.contains("&File"));
  EXPECT_TRUE(boxes().empty());  // F10 is known: no message
  ASSERT_TRUE(app.OpenFile(Path("proj/main.ks")));  // opening a document applies it again
  // The loop appends, so titles from before the document was opened would otherwise be checked
  // again.
  titles.clear();
  for (QAction* a : app.frame()->menuBar()->actions()) titles << a->text();
  EXPECT_FALSE(titles.contains("&Project"));
}

TEST_F(MainFrame, LaunchSimulatedPhoneTwiceStartsOnePhone) {
  // A phone that notes its start and stays up.
  std::filesystem::create_directories(Path("bin"));
  // Appending makes a second phone visible as a second "started" line, where overwriting would
  // hide it. The sleep keeps the first phone running while the command is triggered again.
  Write("bin/phonesim", "#!/bin/sh\necho started >> \"" + Path("starts") + "\"\nexec sleep 5\n");
  std::filesystem::permissions(Path("bin/phonesim"), std::filesystem::perms::owner_all);
  wb::CWorkbenchApp& app = Start();
  app.frame()->action(wb::kCmdLaunchPhone)->trigger();
  app.frame()->action(wb::kCmdLaunchPhone)->trigger();
  ASSERT_TRUE(qeltest::wait_for([&] { return Read("starts") == "started\n"; }, "the phone's start"));
  // The wait above ends with the first line; this pause gives a wrongly started second phone time
  // to write its own.
  QTest::qWait(200);
  EXPECT_EQ(Read("starts"), "started\n");
  EXPECT_TRUE(boxes().empty());
}

// A program of the installation that notes its process id, then runs 'rest'.
void WriteProgram(const std::string& path, const std::string& pidFile, const std::string& rest) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // $$ is the shell's process id, and a 'rest' that begins with exec keeps it, so the noted id is
  // also that of the program that follows. The temporary stream is closed at the end of this
  // statement, before the script can be run.
  std::ofstream(path) << "#!/bin/sh\necho $$ > \"" << pidFile << "\"\n" << rest;
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

TEST_F(MainFrame, ThePhoneTheWorkbenchStartedEndsWithIt) {
  WriteProgram(Path("bin/phonesim"), Path("phone.pid"), "exec sleep 300\n");
  Start().frame()->action(wb::kCmdLaunchPhone)->trigger();
  // The redirection creates the file before echo fills it, so the closing newline is the sign that
  // the whole number is there.
  ASSERT_TRUE(qeltest::wait_for([&] { return Read("phone.pid").ends_with("\n"); }, "the phone's start"));
  const pid_t phone = std::stoi(Read("phone.pid"));
  Stop();
  // Signal 0 delivers nothing and just tests whether the process exists. A zombie still counts as
  // existing, so the phone must be both ended and reaped by now.
  EXPECT_NE(kill(phone, 0), 0) << "the phone runs on after the workbench";
  // Keeps a failed test from leaving a sleep of 300 seconds behind.
  if (kill(phone, 0) == 0) kill(phone, SIGKILL);
}

// Configure Trunks leaves linecfg running on its own; once it has ended it
// is gone, not left behind as the workbench's zombie.
TEST_F(MainFrame, AnEndedLineConfigurationProgramIsReaped) {
  // With an empty 'rest' the script ends as soon as it has noted its id.
  WriteProgram(Path("bin/linecfg"), Path("linecfg.pid"), "");
  wb::CWorkbenchApp& app = Start({MakeProject("Sales", {"main.ks"})});
  app.frame()->action(wb::kCmdConfigureTrunks)->trigger();
  ASSERT_TRUE(qeltest::wait_for([&] { return Read("linecfg.pid").ends_with("\n"); }, "linecfg's start"));
  // A zombie keeps its /proc entry until its parent collects it, so the entry's disappearance
  // proves the reaping and not merely the end.
  const std::string process = "/proc/" + std::to_string(std::stoi(Read("linecfg.pid")));
  EXPECT_TRUE(qeltest::wait_for([&] { return !std::filesystem::exists(process); }, "linecfg's end, reaped"));
  EXPECT_TRUE(boxes().empty());
}

TEST_F(MainFrame, AMissingPhoneIsReported) {
  wb::CWorkbenchApp& app = Start();
  app.frame()->action(wb::kCmdLaunchPhone)->trigger();
  // Stops the test here if there is no box, since the next line reads the first one.
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].text, "Error starting Simulated Phone");
}

}  // namespace
}  // namespace wbtest
