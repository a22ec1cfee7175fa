// The authoring loop on an installed tree, as a new user meets it: the
// workbench's main window and program editor with the installation's own
// programs (compiler, runtime, debugger server, simulated telephone), an
// empty Windows directory and no registry key written by hand. New Project,
// a program from the template, compile, run answering a call, and a
// debugging run stopped at a breakpoint with a watched variable.
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTest>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "build_controller.h"
#include "debugger/debug_client.h"
#include "debugwinqt/debug_source_view.h"
#include "debugwinqt/debug_windows.h"
#include "help.h"
#include "help_window.h"
#include "installation/installation_values.h"
#include "linedb/ado_connection.h"
#include "linedb/line_config.h"
#include "main_frame.h"
#include "output_bar.h"
#include "platform/ini.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/sync.h"
#include "platform/text.h"
#include "platform/window.h"
#include "program_services.h"
#include "progeditqt/program_edit_view.h"
#include "qeltest/gui.h"
#include "workbench_app.h"
#include "workbench_debugger.h"

namespace {

constexpr int kStepMs = 60000;
constexpr const char kDeclaration[] = "  var keys : 20;\n";
constexpr const char kBody[] =
    "  TrunkWaitCall();\n"
    "  TrunkAnswerCall();\n"
    "  MediaWaitDigits(5, 10, 5, \"#\");\n"
    "  keys = MediaGetDigitBuffer();\n"
    "  pymlog(\"digits \", keys);\n"
    "  TrunkDisconnect();\n";

class InstalledWorkbench : public qeltest::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    prefix_ = getenv("QEL_INSTALLED_PREFIX");
    char pattern[] = "/tmp/wbinstalledXXXXXX";
    dir_ = mkdtemp(pattern);
    for (const char* sub : {"windows", "data", "run", "projects"}) std::filesystem::create_directories(Path(sub));
    std::filesystem::permissions(Path("run"), std::filesystem::perms::owner_all);
    setenv("QEL_WINDIR", Path("windows").c_str(), 1);
    setenv("XDG_DATA_HOME", Path("data").c_str(), 1);
    setenv("QEL_RUNDIR", Path("run").c_str(), 1);
    // Nothing of the build tree: the installation finds its own libraries.
    unsetenv("QEL_LIBPATH");
    DebugClient().SetServerProgram(Installed("bin/debugsvr"));
  }
  void TearDown() override {
    if (phone_) {
      plat::TerminateProcessHandle(phone_, 1);
      CloseHandle(phone_);
    }
    if (phoneInput_ >= 0) close(phoneInput_);
    if (app_ && app_->frame()) app_->frame()->close();
    services_.reset();
    app_.reset();
    DebugClient().Release();
    qelinstall::SetInstallationRoot("");
    for (const char* name : {"QEL_WINDIR", "XDG_DATA_HOME", "QEL_RUNDIR"}) unsetenv(name);
    std::filesystem::remove_all(dir_);
    GuiTest::TearDown();
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  std::string Installed(const std::string& name) const { return prefix_ + "/" + name; }
  std::string Project(const std::string& name) const { return Path("projects/" + name); }
  std::string Log() const {
    std::string bytes;
    plat::ReadWholeFile(Project("QEL.log"), bytes);
    return plat::U16ToUtf8(std::u16string(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2));
  }
  std::string Output() const {
    std::string out;
    QListWidget* list = app_->frame()->outputBar()->list();
    for (int i = 0; i < list->count(); ++i) out += list->item(i)->text().toStdString() + "\n";
    return out;
  }
  std::string Boxes() const {
    std::string all;
    for (const auto& box : boxes()) all += box.text.toStdString() + "\n";
    return all;
  }
  bool Wait(const std::function<bool()>& done, const char* what) { return qeltest::wait_for(done, what, kStepMs); }
  wb::CBuildController& Build() { return *app_->build(); }
  bool WaitIdle(const char* what) {
    return Wait(
        [this] { return !Build().driver().busy() && !Build().driver().running() && !Build().sequence().active(); },
        what);
  }
  // The simulated telephone, as the README places it: up before the run
  // opens its line. It takes the call's commands on its standard input.
  bool StartPhone() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    plat::SpawnOptions options;
    options.stdinFd = fds[0];
    phone_ = plat::Spawn({Installed("bin/phonesim"), "wait trunk"}, options);
    close(fds[0]);
    phoneInput_ = fds[1];
    return phone_ && Wait([] { return FindWindow("SIMPHIDDEN", nullptr) != 0; }, "the phone's window");
  }
  // A line ignores a ring that comes before its program waits for a call:
  // the phone rings once the engine's trace shows the task waiting on it.
  bool Call() {
    if (!Wait([this] { return Log().find("@B TrunkWaitCall() Task is suspending...") != std::string::npos; },
              "the program's wait for a call"))
      return false;
    const std::string commands = "ring 5551234 800\nwait line 1\ndigits 42#\nwait line 0\nquit\n";
    const bool sent = write(phoneInput_, commands.data(), commands.size()) == static_cast<ssize_t>(commands.size());
    close(phoneInput_);
    phoneInput_ = -1;
    return sent;
  }
  bool CallEnded() {
    bool ended = Ended(phone_, "the call's end");
    DWORD code = 1;
    plat::GetExitCode(phone_, &code);
    CloseHandle(phone_);
    phone_ = nullptr;
    return ended && code == 0;
  }
  bool Ended(HANDLE process, const char* what) {
    return Wait([process] { return WaitForSingleObject(process, 0) == WAIT_OBJECT_0; }, what);
  }

  // The New dialog's answers: a type, a name, and for a project its folder.
  void WhenNew(const char* type, const std::string& name, bool help) {
    qeltest::when_modal([=, this](QWidget* dialog) {
      if (help) {
        qeltest::click(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Help));
        helpPages_.push_back(qthelp::ShownPage());
      }
      qeltest::click(dialog, type);
      if (std::string(type) == "typeProject")
        qeltest::type_text(qeltest::find<QLineEdit>(dialog, "location"), QString::fromStdString(Path("projects")));
      else
        qeltest::click(dialog, "addToProject");
      qeltest::type_text(qeltest::find<QLineEdit>(dialog, "fileName"), QString::fromStdString(name));
      qeltest::click(dialog, "ok");
    });
  }

  DebugWindows* Windows() const { return services_->debugger().windows(); }
  DebugSourceView* Source() const { return Windows() ? Windows()->SourceView(task_, file_) : nullptr; }
  bool CurrentAt(int line) const {
    DebugSourceView* view = Source();
    return view && view->Model().LineCount() >= static_cast<std::size_t>(line) &&
           view->Model().GetLineInfo(static_cast<std::size_t>(line - 1)).currentStatement;
  }

  std::string prefix_, dir_;
  HANDLE phone_ = nullptr;
  int phoneInput_ = -1;
  std::vector<qelinstall::HelpTarget> helpPages_;
  std::unique_ptr<wb::CWorkbenchApp> app_;
  std::unique_ptr<wb::CProgramServices> services_;
  int task_ = 0, file_ = 0;
};

TEST_F(InstalledWorkbench, FromANewProjectToABreakpointWithTheInstalledPrograms) {
  app_ = std::make_unique<wb::CWorkbenchApp>(wb::AppOptions{Installed("bin"), false});
  services_ = std::make_unique<wb::CProgramServices>(*app_);
  qeltest::when_modal([](QWidget* welcome) { qobject_cast<QDialog*>(welcome)->reject(); });
  ASSERT_TRUE(app_->InitInstance({}));
  EXPECT_EQ(Boxes(), "") << "the installed workbench starts without a warning";
  wb::CMainFrame* frame = app_->frame();

  frame->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
  // F1 opens the installed guide in the workbench's own help window.
  QTest::keyClick(frame, Qt::Key_F1);
  const std::string guide = Installed("share/qel/help/workbench.html");
  EXPECT_EQ(qthelp::ShownPage(), (qelinstall::HelpTarget{guide, ""}));
  EXPECT_FALSE(qthelp::Window()->Browser()->toPlainText().isEmpty());

  // New Project, its Help on the way; then a program from the template.
  WhenNew("typeProject", "Hello", true);
  frame->action(wb::kCmdNew)->trigger();
  ASSERT_NE(app_->project(), nullptr);
  ASSERT_EQ(helpPages_.size(), 1u);
  EXPECT_EQ(helpPages_[0], (qelinstall::HelpTarget{guide, "a-new-project"}));
  EXPECT_EQ(Boxes(), "") << "New Project finds everything it copies";
  for (const char* file : {"Hello.mdb", "Ani.kx", "Dnis.ks", "Hello_master.ks", "Hello.pym"})
    EXPECT_TRUE(std::filesystem::exists(Project(file))) << file;
  WhenNew("typeProgram", "main", false);
  frame->action(wb::kCmdNew)->trigger();
  wb::ProgramDocument* doc = frame->FindDocument(wb::DocType::Program, "main.ks");
  ASSERT_NE(doc, nullptr);
  auto* editor = dynamic_cast<ProgramEditView*>(doc->view());
  ASSERT_NE(editor, nullptr);
  // The template's dec block and its empty program body.
  doc->InsertText(0, 2, kDeclaration);
  doc->InsertText(0, 12, kBody);
  ASSERT_TRUE(doc->Save(doc->path()));
  const int breakLine = 17, nextLine = 18;  // pymlog of the digits, then TrunkDisconnect

  editor->RunCommand(AppCommand::Compile);
  ASSERT_TRUE(WaitIdle("the compile"));
  EXPECT_EQ(Boxes(), "") << "a clean compile";
  EXPECT_TRUE(std::filesystem::exists(Project("main.kx")));

  // What Configure Trunks hands linecfg once the project is saved: the
  // project's line database, which opens as linecfg opens it and lists the
  // project's program.
  frame->action(wb::kCmdSaveProject)->trigger();
  linedb::CAdoConnection db;
  linedb::LineConfigTables tables;
  ASSERT_TRUE(db.OpenFile(app_->project()->DatabasePath(), false) && linedb::LoadLineConfig(db, tables)) << Boxes();
  EXPECT_NE(std::find(tables.programs.begin(), tables.programs.end(), "main"), tables.programs.end());
  db.Close();

  // The trace of the builtins shows when the program waits for the call.
  ASSERT_TRUE(WritePrivateProfileString("Trace", "Builtins", "1", Project("Hello.pym").c_str()));
  ASSERT_TRUE(StartPhone());
  editor->RunCommand(AppCommand::Run);
  ASSERT_TRUE(Wait([this] { return Build().driver().running(); }, "the run"));
  ASSERT_TRUE(Call()) << Log() << Output();
  ASSERT_TRUE(CallEnded());
  ASSERT_TRUE(Wait([this] { return Log().find("digits 42#") != std::string::npos; }, "the digits in QEL.log"))
      << Log() << Output();
  ASSERT_TRUE(Wait([] { return wb::CBuildManager::StopRuntime(); }, "the runtime's window"));
  ASSERT_TRUE(WaitIdle("the runtime's end"));
  std::filesystem::remove(Project("QEL.log"));

  // Debug, with a breakpoint set in the program editor before the run (F9 on
  // the caret's line): the new task stops before its first line with the
  // breakpoint in place; the call comes once it goes on.
  editor->SetCaretPos(0, breakLine - 1);
  QTest::keyClick(editor, Qt::Key_F9);
  ASSERT_TRUE(StartPhone());
  editor->RunCommand(AppCommand::Debug);
  ASSERT_TRUE(Wait([this] { return Windows() && Windows()->Tree().OpenSources().size() == 1; }, "the first stop"));
  CTaskTreeItem* source = Windows()->Tree().OpenSources()[0];
  task_ = source->parent->task->number;
  file_ = source->file;
  ASSERT_TRUE(Wait([&] { return Windows()->Bar().Current() == task_; }, "the task in the Current Task bar"));
  ASSERT_EQ(Windows()->Breakpoints().Entries().size(), 1u) << "the breakpoint set before the run";
  QAction* resume = frame->action(wb::kCmdResume);
  ASSERT_TRUE(Wait([&] { return resume->isEnabled(); }, "Resume"));
  resume->trigger();
  ASSERT_TRUE(Call()) << Log();
  ASSERT_TRUE(Wait([&] { return CurrentAt(breakLine); }, "the breakpoint"));

  CKxFile& kx = Windows()->Run().Task(task_)->program->File();
  Windows()->Watches().Add(CWatchVar::Variable(task_, kx.FindVar(u"keys", -1)));
  Windows()->ShowWatch();
  QTableWidget* watch = Windows()->Watch()->Table();
  ASSERT_EQ(watch->rowCount(), 1);
  EXPECT_EQ(watch->item(0, 3)->text(), QStringLiteral("42#"));

  // Step and Continue from the Debugger toolbar's commands.
  QAction* step = frame->action(wb::kCmdStepNext);
  ASSERT_TRUE(Wait([&] { return step->isEnabled(); }, "Step"));
  step->trigger();
  ASSERT_TRUE(Wait([&] { return CurrentAt(nextLine); }, "the step"));
  ASSERT_TRUE(Wait([&] { return resume->isEnabled(); }, "Resume"));
  resume->trigger();
  ASSERT_TRUE(Wait([&] { return Windows()->Tree().TaskItem(task_) == nullptr; }, "the task's end"));
  ASSERT_TRUE(CallEnded());
  frame->action(wb::kCmdStopDebugging)->trigger();
  EXPECT_EQ(Windows(), nullptr);
  EXPECT_FALSE(app_->state().debugging);
  EXPECT_EQ(Boxes(), "");
}

}  // namespace
