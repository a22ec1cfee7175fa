// The workbench guide's steps on an installed tree (docs/workbench.md), in
// its order: New Project, a program from the template, Run against the
// simulated telephone that the line starts, Run Project through the master
// program with a trunk assigned, a DNIS trunk routing calls by their dialled
// number, and a debugging run of the project opened as the README opens it.
#include <QDialog>
#include <QLineEdit>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTest>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "debugwinqt/debug_source_view.h"
#include "debugwinqt/debug_windows.h"
#include "help_window.h"
#include "installed_fixture.h"
#include "linedb/ado_connection.h"
#include "linedb/line_config.h"
#include "main_frame.h"
#include "output_bar.h"
#include "platform/ini.h"
#include "platform/process.h"
#include "platform/sync.h"
#include "platform/window.h"
#include "progeditqt/program_edit_view.h"
#include "workbench_debugger.h"

namespace wbtest {
namespace {

constexpr const char kDeclaration[] = "  var keys : 20;\n";
// The guide's program: a call answered, its keys logged.
std::string Answering(const std::string& label) {
  return "  TrunkWaitCall();\n"
         "  TrunkAnswerCall();\n"
         "  MediaWaitDigits(5, 10, 5, \"#\");\n"
         "  keys = MediaGetDigitBuffer();\n"
         "  pymlog(\"" + label + " \", keys);\n"
         "  TrunkDisconnect();\n";
}
// pymlog of the digits, then TrunkDisconnect, in the program from the template.
constexpr int kBreakLine = 17, kNextLine = 18;

class GuideOnTheInstalledTree : public InstalledWorkbench {
 protected:
  DebugWindows* Windows() const { return services_->debugger().windows(); }
  DebugSourceView* Source() const { return Windows() ? Windows()->SourceView(task_, file_) : nullptr; }
  bool CurrentAt(int line) const {
    DebugSourceView* view = Source();
    return view && view->Model().LineCount() >= static_cast<std::size_t>(line) &&
           view->Model().GetLineInfo(static_cast<std::size_t>(line - 1)).currentStatement;
  }
  // Configure Trunks' save of the line database, as linecfg makes it.
  void AssignTrunks(const std::vector<linedb::LineRow>& lines, const std::vector<linedb::NumberRow>& numbers) {
    linedb::CAdoConnection db;
    linedb::LineConfigTables tables;
    ASSERT_TRUE(db.OpenFile(app_->project()->DatabasePath(), false) && linedb::LoadLineConfig(db, tables)) << Boxes();
    tables.lines = lines;
    tables.numbers = numbers;
    ASSERT_TRUE(linedb::SaveLineConfig(db, tables)) << Boxes();
  }
  // Run Project (F5): every program compiled, the master program run.
  void RunProject() {
    std::filesystem::remove(Project("QEL.log"));
    app_->frame()->action(wb::kCmdRunProject)->trigger();
    ASSERT_TRUE(Wait([this] { return Build().driver().running(); }, "the project's run")) << Output() << Boxes();
  }

  int task_ = 0, file_ = 0;
};

TEST_F(GuideOnTheInstalledTree, NewProjectRunDebugAndRunProjectAgainstTheLinesPhone) {
  NameScriptedPhone();
  StartWorkbench();
  EXPECT_EQ(Boxes(), "") << "the installed workbench starts without a warning";
  wb::CMainFrame* frame = app_->frame();
  frame->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
  // F1 opens the installed guide in the workbench's own help window.
  QTest::keyClick(frame, Qt::Key_F1);
  const std::string guide = Installed("share/qel/help/workbench.html");
  EXPECT_EQ(qthelp::ShownPage(), (qelinstall::HelpTarget{guide, ""}));
  EXPECT_FALSE(qthelp::Window()->Browser()->toPlainText().isEmpty());

  // A new project, its Help on the way: the user's own phone stays named.
  const std::string phone = plat::IniGet(Path("windows/phonesim.ini"), "Program", "ExePath");
  New("typeProject", "Hello", true);
  ASSERT_NE(app_->project(), nullptr);
  ASSERT_EQ(helpPages_.size(), 1u);
  EXPECT_EQ(helpPages_[0], (qelinstall::HelpTarget{guide, "a-new-project"}));
  EXPECT_EQ(Boxes(), "") << "New Project finds everything it copies";
  for (const char* file : {"Hello.mdb", "Ani.kx", "Dnis.ks", "Hello_master.ks", "Hello.pym"})
    EXPECT_TRUE(std::filesystem::exists(Project(file))) << file;
  EXPECT_EQ(plat::IniGet(Path("windows/phonesim.ini"), "Program", "ExePath"), phone);

  // A program from the template, compiled.
  NewProgram("main", kDeclaration, Answering("digits"));
  auto* editor = dynamic_cast<ProgramEditView*>(frame->FindDocument(wb::DocType::Program, "main.ks")->view());
  ASSERT_NE(editor, nullptr);
  editor->RunCommand(AppCommand::Compile);
  ASSERT_TRUE(WaitIdle("the compile"));
  EXPECT_EQ(Boxes(), "") << "a clean compile";
  EXPECT_TRUE(std::filesystem::exists(Project("main.kx")));

  // Run Application: the line starts the phone, which rings once the
  // program waits for the call (the builtins' trace shows when).
  ASSERT_TRUE(WritePrivateProfileString("Trace", "Builtins", "1", Project("Hello.pym").c_str()));
  editor->RunCommand(AppCommand::Run);
  ASSERT_TRUE(Call("main", 1)) << Log() << Output();
  ASSERT_TRUE(WaitIdle("the run's end, its one call over")) << Log();
  EXPECT_NE(Log().find("main:"), std::string::npos);
  EXPECT_NE(Log().find("digits 42#"), std::string::npos) << Log() << Output();
  const pid_t linesPhone = ScriptedPhone();
  ASSERT_GT(linesPhone, 0);

  // Run Project (F5) with trunk 0 assigned to main: the master program
  // starts main on trunk 0, which answers the call there.
  AssignTrunks({{0, "Fixed", "main"}}, {});
  RunProject();
  ASSERT_TRUE(Call("main", 1)) << Log() << Output();
  ASSERT_TRUE(WaitIdle("the project run's end, its one call over")) << Log();
  const std::string log = Log();
  EXPECT_NE(log.find("Master Hello"), std::string::npos) << log;
  EXPECT_NE(log.find("Trunk 0: main starts in task"), std::string::npos) << log;
  EXPECT_NE(log.find("digits 42#"), std::string::npos) << log << Output();

  // A DNIS trunk: calls to 800 go to sales, to 801 to support.
  NewProgram("sales", kDeclaration, Answering("sales"));
  NewProgram("support", kDeclaration, Answering("support"));
  AssignTrunks({{0, "DNIS", ""}},
               {{"DNIS", "800", "800", "sales"}, {"DNIS", "801", "801", "support"}});
  RunProject();
  ASSERT_TRUE(Call("Dnis", 1, "800")) << Log() << Output();
  ASSERT_TRUE(Wait([this] { return Log().find("sales 42#") != std::string::npos; }, "the first call's program"))
      << Log() << Output();
  ASSERT_TRUE(Call("Dnis", 2, "801")) << Log() << Output();
  ASSERT_TRUE(Wait([this] { return Log().find("support 42#") != std::string::npos; }, "the second call's program"))
      << Log() << Output();
  ASSERT_TRUE(Wait([] { return wb::CBuildManager::StopRuntime(); }, "the runtime's window"));
  ASSERT_TRUE(WaitIdle("the runtime's end"));
  EXPECT_NE(Log().find("Trunk 0: DNIS 800 goes to sales"), std::string::npos) << Log();

  // Debug, on the project opened by a relative name as on the README's
  // command line: a breakpoint set in the editor before the run (F9), the
  // new task's first stop, the call once it goes on.
  frame->action(wb::kCmdCloseProject)->trigger();
  ASSERT_EQ(app_->project(), nullptr);
  std::filesystem::current_path(Path("projects"));
  ASSERT_TRUE(app_->OpenFile("Hello.gkp"));
  EXPECT_EQ(app_->project()->projectDir(), Path("projects"));
  ASSERT_TRUE(app_->OpenFile(Project("main.ks")));
  editor = dynamic_cast<ProgramEditView*>(frame->FindDocument(wb::DocType::Program, "main.ks")->view());
  ASSERT_NE(editor, nullptr);
  std::filesystem::remove(Project("QEL.log"));
  editor->SetCaretPos(0, kBreakLine - 1);
  QTest::keyClick(editor, Qt::Key_F9);
  editor->RunCommand(AppCommand::Debug);
  ASSERT_TRUE(Wait([this] { return Windows() && Windows()->Tree().OpenSources().size() == 1; }, "the first stop"))
      << Output() << Boxes();
  CTaskTreeItem* source = Windows()->Tree().OpenSources()[0];
  task_ = source->parent->task->number;
  file_ = source->file;
  ASSERT_EQ(Windows()->Breakpoints().Entries().size(), 1u) << "the breakpoint set before the run";
  QAction* resume = frame->action(wb::kCmdResume);
  ASSERT_TRUE(Wait([&] { return resume->isEnabled(); }, "Resume"));
  resume->trigger();
  ASSERT_TRUE(Call("main", 1)) << Log();
  ASSERT_TRUE(Wait([&] { return CurrentAt(kBreakLine); }, "the breakpoint"));
  CKxFile& kx = Windows()->Run().Task(task_)->program->File();
  Windows()->Watches().Add(CWatchVar::Variable(task_, kx.FindVar(u"keys", -1)));
  Windows()->ShowWatch();
  QTableWidget* watch = Windows()->Watch()->Table();
  ASSERT_EQ(watch->rowCount(), 1);
  EXPECT_EQ(watch->item(0, 3)->text(), QStringLiteral("42#"));
  QAction* step = frame->action(wb::kCmdStepNext);
  ASSERT_TRUE(Wait([&] { return step->isEnabled(); }, "Step"));
  step->trigger();
  ASSERT_TRUE(Wait([&] { return CurrentAt(kNextLine); }, "the step"));
  ASSERT_TRUE(Wait([&] { return resume->isEnabled(); }, "Resume"));
  resume->trigger();
  ASSERT_TRUE(Wait([&] { return Windows()->Tree().TaskItem(task_) == nullptr; }, "the task's end"));
  frame->action(wb::kCmdStopDebugging)->trigger();
  EXPECT_FALSE(app_->state().debugging);

  EXPECT_EQ(ScriptedPhone(), linesPhone) << "one phone, started by the first run's line, served every run";
  EXPECT_EQ(Boxes(), "");
}

// A new project names the installed phone in phonesim.ini, and the run's
// line starts it; a phone that is killed or cannot start is told in the
// Output window, for a run and for a debugging run alike.
TEST_F(GuideOnTheInstalledTree, TheLineStartsTheInstalledPhoneAndItsFailuresShowInTheOutputWindow) {
  StartWorkbench();
  New("typeProject", "Hello");
  ASSERT_NE(app_->project(), nullptr);
  EXPECT_EQ(plat::IniGet(Path("windows/phonesim.ini"), "Program", "ExePath"), Installed("bin/phonesim"));
  NewProgram("main", kDeclaration, Answering("digits"));
  auto* editor = dynamic_cast<ProgramEditView*>(app_->frame()->FindDocument(wb::DocType::Program, "main.ks")->view());
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(WritePrivateProfileString("Trace", "Builtins", "1", Project("Hello.pym").c_str()));

  editor->RunCommand(AppCommand::Run);
  ASSERT_TRUE(Wait([this] { return CallWaits("main") == 1; }, "the program's wait for a call")) << Output();
  std::vector<pid_t> engines = Children(getpid(), "engine");
  ASSERT_EQ(engines.size(), 1u);
  std::vector<pid_t> phones = Children(engines[0], "phonesim");
  ASSERT_EQ(phones.size(), 1u) << "the phone the line started";
  ASSERT_NE(FindWindow("SIMPHIDDEN", nullptr), 0u);
  // The log server the phone started outlives neither the phone nor the run.
  pid_t logServer = 0;
  ASSERT_TRUE(Wait(
      [&] {
        std::vector<pid_t> servers = Children(phones[0], "logsvc");
        logServer = servers.empty() ? 0 : servers[0];
        return logServer != 0;
      },
      "the phone's log server"));
  kill(phones[0], SIGKILL);
  // Until it has ended (its sockets closed) a post to its window still goes
  // through; a sanitizer build's phone takes a while to end.
  ASSERT_TRUE(Wait([&] { return Ended(phones[0]); }, "the phone's end"));
  ASSERT_TRUE(Wait([] { return wb::CBuildManager::StopRuntime(); }, "the runtime's window"));
  ASSERT_TRUE(WaitIdle("the runtime's end"));
  EXPECT_TRUE(Wait([&] { return Ended(logServer); }, "the log server's end after its phone's"));
  // The line learns it only as it tells the phone the runtime has gone; its
  // last lines may reach the Output window after the runtime's end.
  EXPECT_TRUE(Wait([this] { return Output().find("SimTrunk0 SendPhoneSimCommand, PostMessage failed") != std::string::npos; },
                   "the line's failed post to the gone phone in the Output window"))
      << Output() << Log();

  // No phone at all: the debugging run's line cannot start one.
  app_->frame()->outputBar()->ResetList();
  NamePhone(Installed("bin/nosuchphone"));
  editor->RunCommand(AppCommand::Debug);
  QAction* resume = app_->frame()->action(wb::kCmdResume);
  ASSERT_TRUE(Wait([&] { return resume->isEnabled(); }, "the new task's first stop")) << Output();
  // The debugger breaks on the wait's failure (its default) with the error.
  std::string breakText;
  qeltest::when_modal([&](QWidget* dialog) {
    breakText = dialog->windowTitle().toStdString() + ": " +
                qeltest::find<QLineEdit>(dialog, "eventText")->text().toStdString();
    static_cast<QDialog*>(dialog)->accept();
  });
  resume->trigger();
  ASSERT_TRUE(Wait([&] { return !breakText.empty(); }, "the break on the wait's failure")) << Output();
  EXPECT_EQ(breakText.rfind("Task   0: Built-In Function Error: TrunkWaitCall(): ", 0), 0u) << breakText;
  EXPECT_NE(breakText.find("Starting Simulated Phone, WinExec(\"" + Installed("bin/nosuchphone") + "\")"),
            std::string::npos)
      << breakText;
  const std::string failure = "Error starting Simulated Phone from \"" + Installed("bin/nosuchphone") + "\"";
  EXPECT_TRUE(Wait([&] { return Output().find(failure) != std::string::npos; }, "the failure in the Output window"))
      << Output();
  app_->frame()->action(wb::kCmdStopDebugging)->trigger();
  EXPECT_FALSE(app_->state().debugging);
}

// The phone of an installed tree logs through the installation's log
// server: no box says that none is registered.
TEST_F(GuideOnTheInstalledTree, PhonesimStartsWithoutALogServerBox) {
  plat::SpawnOptions options;
  const int out = open(Path("phonesim.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  options.stdoutFd = options.stderrFd = out;
  HANDLE phone = plat::Spawn({Installed("bin/phonesim"), "quit"}, options);
  close(out);
  ASSERT_NE(phone, nullptr);
  ASSERT_TRUE(Wait([phone] { return WaitForSingleObject(phone, 0) == WAIT_OBJECT_0; }, "the phone's end"));
  DWORD code = 1;
  plat::GetExitCode(phone, &code);
  CloseHandle(phone);
  std::ifstream in(Path("phonesim.txt"));
  const std::string said(std::istreambuf_iterator<char>(in), {});
  EXPECT_EQ(code, 0u) << said;
  EXPECT_EQ(said.find("Log server"), std::string::npos) << said;
}

}  // namespace
}  // namespace wbtest
