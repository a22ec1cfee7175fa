// Compiling, running and debugging from the workbench with the real compiler
// and runtime host of this build, and the task list of a debugging run.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <filesystem>
#include <functional>
#include <map>

#include "build_controller.h"
#include "linedb/line_schema.h"
#include "main_frame.h"
#include "output_bar.h"
#include "platform/debug.h"
#include "platform/ini.h"
#include "platform/process.h"
#include "platform/sync.h"
#include "platform/text.h"
#include "project_bar.h"
#include "task_list_frame.h"
#include "wbproject/project_doc.h"
#include "wbshell/user_defaults.h"
#include "workbench_fixture.h"

namespace wbtest {
namespace {

// Limit of each single wait, 30 seconds, not of a whole test.
constexpr int kStepMs = 30000;
// The unknown word stands on the third line, which the expected error text and the jump to the
// line depend on.
constexpr const char kBadProgram[] = "program\n  pymlog(\"hello\");\n  nosuchword(1);\nendprogram\n";
// Compiles cleanly and logs a text that the tests look for in QEL.log to prove that the program
// really ran.
constexpr const char kGoodProgram[] = "program\n  pymlog(\"digits 42#\");\nendprogram\n";
// Answers each call on the simulated line and logs the keys pressed.
constexpr const char kPhoneProgram[] =
    "program\n"
    "  while (1)\n"
    "    if (TrunkWaitCall() ne 0)\n"
    "      TrunkAnswerCall();\n"
    "      pymlog(\"keys \", MediaWaitDigits(5, 10, 5, \"#\"), \" \", MediaGetDigitBuffer());\n"
    "      TrunkDisconnect();\n"
    "    endif\n"
    "  endwhile\n"
    "endprogram\n";

// Takes the debugger's place so that tests can see what the workbench asks of it without a server
// or a runtime. Starts and task calls answer true, so the caller carries on as after a success.
class RecordingDebugger : public wb::DebuggerClient {
 public:
  bool StartDebugging(const std::string& programPath) override {
    started.push_back(programPath);
    return true;
  }
  void EndDebugging() override { ++ended; }
  void DebugStop() override {}
  void OnViewVariables() override {}
  bool WatchVisible() const override { return false; }
  void ShowBreakpointsDialog() override {}
  void ShowAutoBreakpointsDialog() override {}
  void ShowLoadTaskDialog() override {}
  void RefreshTasks() override {}
  bool CallTask(wb::TaskCall call, int task) override {
    calls.emplace_back(call, task);
    return true;
  }
  std::vector<std::string> started;
  // Each call with the task it was meant for, in the order of arrival.
  std::vector<std::pair<wb::TaskCall, int>> calls;
  int ended = 0;
};

// Runs the workbench on a project in the test's folder with the programs of this build. Tests
// start work through the sequence or the driver, wait with WaitIdle, and then look at the output
// bar, the files and the message boxes.
class BuildRun : public WorkbenchTest {
 protected:
  void SetUp() override {
    WorkbenchTest::SetUp();
    // The installation's programs are this build's.
    std::filesystem::create_directory_symlink(std::string(getenv("QEL_BUILD_DIR")) + "/bin", Path("bin"));
    // A runtime folder of its own: Stop reaches this test's runtime only.
    UseOwnRunFolder();
    auto owned = std::make_unique<RecordingDebugger>();
    // SetDebugger takes ownership, so this pointer is borrowed and holds until TearDown replaces
    // the debugger.
    debugger_ = owned.get();
    wb::SetDebugger(std::move(owned));
  }
  void TearDown() override {
    // The application ends before its debugger is taken away, so nothing in it can still call the
    // recorder.
    Stop();
    wb::SetDebugger(nullptr);
    WorkbenchTest::TearDown();
  }

  // Starts the workbench on a project of these programs with a settings file of its own, whose
  // AutoStart section is still empty, so a first run has an entry to write there.
  wb::CWorkbenchApp& Open(const std::vector<std::string>& programs) {
    std::string project = MakeProject("Sales", programs);
    Write("proj/Sales.pym", "[AutoStart]\n");
    wb::CWorkbenchApp& app = Start({project});
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function returns
    // a reference; hence the test on the next line.
    EXPECT_NE(app.project(), nullptr);
    if (app.project()) app.project()->SetSettingsFilename("Sales.pym");
    return app;
  }
  // Looked up at each call, since a test may stop the application and start another.
  wb::CBuildController& build() { return *app_->build(); }
  QStringList Output() const {
    QStringList out;
    QListWidget* list = app_->frame()->outputBar()->list();
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
  }
  // Running a program chains a compile and a run, and between the two the driver alone could look
  // idle. The sequence is therefore tested along with the driver's two flags.
  bool WaitIdle(const char* what) {
    return qeltest::wait_for(
        [this] { return !build().driver().busy() && !build().driver().running() && !build().sequence().active(); },
        what, kStepMs);
  }
  bool HasFile(const std::string& name) const { return std::filesystem::exists(Path("proj/" + name)); }
  // Reads the file itself and not the project object, so it shows what has really been written.
  std::string Setting(const char* section, const char* key) {
    char value[256] = {};
    GetPrivateProfileString(section, key, "", value, sizeof value, Path("proj/Sales.pym").c_str());
    return value;
  }

  // Runs a program of this build to its end, its output in 'output', while
  // the window's events go on; false when it did not start or end in time.
  bool RunTool(const std::vector<std::string>& argv, const std::string& output, DWORD& code) {
    // Close-on-exec keeps this descriptor out of other children; the tool gets it as its stdout
    // and stderr, and the copy here is closed once the tool is spawned.
    const int fd = ::open(Path(output).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    plat::SpawnOptions options;
    options.stdoutFd = options.stderrFd = fd;
    HANDLE child = plat::Spawn(argv, options);
    ::close(fd);
    // When nothing started, code keeps the value it came with.
    if (!child) return false;
    // Polls with a zero timeout instead of blocking, so that the wait can keep the window's events
    // going.
    const bool ended =
        qeltest::wait_for([&] { return WaitForSingleObject(child, 0) == WAIT_OBJECT_0; }, argv[0].c_str(), kStepMs);
    // A tool that overran its time is killed before its handle is closed, so it does not live on
    // into later tests.
    if (!ended) plat::TerminateProcessHandle(child, 1);
    plat::GetExitCode(child, &code);
    CloseHandle(child);
    return ended;
  }

  RecordingDebugger* debugger_ = nullptr;
};

// Follows an error from the compiler's output to the editor: the line is listed once, the error
// file stays, no program file appears, and the listed line leads to the place in the source.
TEST_F(BuildRun, ACompileWithAnErrorShowsItsLinesKeepsTheErrorFileAndLeadsToTheLine) {
  wb::CWorkbenchApp& app = Open({"main.ks"});
  Write("proj/main.ks", kBadProgram);
  ASSERT_TRUE(build().sequence().OnCompile({"main.ks", false}));
  // One build at a time: a second is refused while the first runs.
  EXPECT_FALSE(build().sequence().OnCompile({"main.ks", false}));
  ASSERT_TRUE(WaitIdle("the compile"));
  QStringList lines = Output();
  // filter() matches part of a line, while count() below wants the whole line to be equal.
  EXPECT_EQ(lines.filter("main.ks(3) : Error:").size(), 1) << lines.join('|').toStdString();
  EXPECT_TRUE(lines.filter("QEL Compiler").isEmpty());
  EXPECT_EQ(lines.count("Compilation Complete"), 1);
  EXPECT_TRUE(HasFile("main.err"));
  EXPECT_TRUE(HasFile("workbench.Log"));
  EXPECT_FALSE(HasFile("main.kx"));
  EXPECT_TRUE(debugger_->started.empty());

  QString errorLine = lines.filter("Error:").front();
  EXPECT_TRUE(app.frame()->GoToError(errorLine, app.project()->projectDir()));
  ASSERT_FALSE(editorCalls_->empty());
  EXPECT_EQ(editorCalls_->back().line, 2);
  EXPECT_EQ(std::filesystem::path(editorCalls_->back().path).filename(), "main.ks");
}

// Covers the whole chain of a run: compile, entry in the settings file, start of the runtime, and
// the program's own text in the log.
TEST_F(BuildRun, ACleanCompileRunsTheProgramInTheRuntime) {
  Open({"main.ks"});
  Write("proj/main.ks", kGoodProgram);
  ASSERT_TRUE(build().sequence().OnRun({"main.ks", false}));
  ASSERT_TRUE(WaitIdle("the compile and the run"));
  // The log file alone is no failure; it counts only together with an error line in the output.
  EXPECT_FALSE(HasFile("workbench.Log") && Output().filter("Error").size() > 0) << Output().join('|').toStdString();
  EXPECT_EQ(Setting("AutoStart", "KXProgram1"), "main.kx");
  EXPECT_TRUE(HasFile("main.kx"));
  std::string log = Read("proj/QEL.log");
  // The log is UTF-16, so two bytes make one character: the ten characters of "digits 42#" take up
  // 20 bytes.
  std::u16string wide(reinterpret_cast<const char16_t*>(log.data()), log.size() / 2);
  EXPECT_NE(wide.find(u"digits 42#"), std::u16string::npos);
  EXPECT_TRUE(boxes().empty());
}

TEST_F(BuildRun, StopEndsARunningRuntime) {
  wb::CWorkbenchApp& app = Open({"main.ks"});
  // The program loops for ever, so only the stop can end this run.
  Write("proj/main.ks", "program\n  while (1)\n    sleep(5);\n  endwhile\nendprogram\n");
  ASSERT_TRUE(build().sequence().OnRun({"main.ks", false}));
  ASSERT_TRUE(qeltest::wait_for([&] { return build().driver().running(); }, "the run", kStepMs));
  EXPECT_TRUE(app.frame()->action(wb::kCmdStopRunning)->isEnabled());
  EXPECT_FALSE(app.frame()->action(wb::kCmdCompileProject)->isEnabled());
  // The runtime counts as running before its window is there to take the request, so StopRuntime
  // is tried until it succeeds.
  ASSERT_TRUE(qeltest::wait_for([] { return wb::CBuildManager::StopRuntime(); }, "the runtime's window", kStepMs));
  ASSERT_TRUE(WaitIdle("the runtime's end"));
  // A runtime ended by Stop must not be reported like one that failed.
  EXPECT_TRUE(Output().filter("There was an error").isEmpty()) << Output().join('|').toStdString();
}

TEST_F(BuildRun, TheRunAnswersTheSimulatedPhoneAndStopEndsIt) {
  // The simulated telephone's trunk and media device in the device profile.
  Write("windows/Velim.INI", "[Profile]\nPath=Profile\n[WaveDevice]\nBackend=file\nOutputFile=" + Path("played.wav") +
                                 "\n");
  DWORD code = 1;
  // The device profile must be complete before the runtime starts, so the tool is run to its end
  // and its exit code checked first.
  ASSERT_TRUE(RunTool({Path("bin/ivr-profile")}, "ivr-profile.txt", code));
  ASSERT_EQ(code, 0u) << Read("ivr-profile.txt");

  Open({"main.ks"});
  Write("proj/main.ks", kPhoneProgram);
  ASSERT_TRUE(build().sequence().OnRun({"main.ks", false}));
  ASSERT_TRUE(qeltest::wait_for([&] { return build().driver().running(); }, "the run", kStepMs));
  ASSERT_TRUE(RunTool({Path("bin/phonesim"), "wait trunk", "sleep 1000", "ring 5551234 800", "wait line 1",
                       "digits 42#", "wait line 0", "quit"},
                      "phonesim.txt", code));
  EXPECT_EQ(code, 0u) << Read("phonesim.txt");

  // The call is over but the program loops back to wait for another, so the runtime has to be
  // still there for Stop to end.
  EXPECT_TRUE(build().driver().running()) << "the program waits for the next call";
  ASSERT_TRUE(qeltest::wait_for([] { return wb::CBuildManager::StopRuntime(); }, "the runtime's window", kStepMs));
  ASSERT_TRUE(WaitIdle("the runtime's end"));
  EXPECT_FALSE(build().driver().running());
  const std::string log = Read("proj/QEL.log");
  const std::u16string wide(reinterpret_cast<const char16_t*>(log.data()), log.size() / 2);
  // The program logs "keys ", the result of MediaWaitDigits, a space and the digit buffer. With
  // 42# keyed that gives 1 and 42#, so the closing # stays in the buffer.
  EXPECT_NE(wide.find(u"keys 1 42#"), std::u16string::npos) << plat::U16ToUtf8(wide);
}

TEST_F(BuildRun, AFailingRunNamesItsExitCode) {
  wb::CWorkbenchApp& app = Open({"main.ks"});
  // A shell that exits with 3 takes the runtime's place; the driver is called directly, so no
  // compile comes first.
  app.project()->runtimePage().strCompile = "/bin/sh -c \"exit 3\"";
  ASSERT_TRUE(build().driver().Run("main.ks"));
  ASSERT_TRUE(WaitIdle("the run"));
  // contains() on a string list wants a whole line, so the wording and the code must both match
  // exactly.
  EXPECT_TRUE(Output().contains("There was an error.  The runtime command returned 3."))
      << Output().join('|').toStdString();
}

// Two programs are queued, but the first failed start empties the queue, which is why one box
// appears and not two.
TEST_F(BuildRun, AMissingCompilerIsReportedWithTheSystemsTextAndEndsTheProjectsBuild) {
  wb::CWorkbenchApp& app = Open({"main.ks", "b.ks"});
  app.project()->compilerPage().strCompile = "nosuchcompiler.EXE";
  // An empty name with true builds the whole project. The call still succeeds here; the failed
  // start shows only in the box.
  ASSERT_TRUE(build().sequence().OnCompile({"", true}));
  ASSERT_TRUE(WaitIdle("the failed start"));
  ASSERT_EQ(boxes().size(), 1u);
  // The command line is made up of the compiler's command, the settings file and the program, in
  // that order.
  EXPECT_EQ(boxes()[0].text.toStdString(),
            "The command 'nosuchcompiler.EXE Sales.pym main.ks' did not start. The following error was encountered "
            "'The system cannot find the file specified.'");
  EXPECT_TRUE(build().sequence().queue().empty());
  EXPECT_FALSE(build().driver().running());
}

TEST_F(BuildRun, TheOptionsSheetsCompilerCommandIsTheNextCompilesCommand) {
  wb::CWorkbenchApp& app = Open({"main.ks"});
  QStringList tabs;
  // Set up before the command is triggered, because trigger() does not return until the modal
  // sheet has closed.
  qeltest::when_modal([&](QWidget* sheet) {
    EXPECT_EQ(sheet->windowTitle(), "QEL Compiler and Runtime Options");
    auto* pages = sheet->findChild<QTabWidget*>();
    ASSERT_NE(pages, nullptr);
    for (int i = 0; i < pages->count(); ++i) tabs << pages->tabText(i);
    auto* compile = qeltest::find<QLineEdit>(pages->widget(0), "compile");
    ASSERT_TRUE(qeltest::type_text(compile, "nosuchcompiler.EXE"));
    ASSERT_TRUE(qeltest::click(sheet, "apply"));
    EXPECT_TRUE(app.project()->modified()) << "Apply marks the project modified";
    static_cast<QDialog*>(sheet)->accept();
  });
  // Refreshes the enabled state first, since a disabled action ignores trigger().
  app.frame()->UpdateCommands();
  app.frame()->action(wb::kCmdOptions)->trigger();
  EXPECT_EQ(tabs, (QStringList{"Compiler Commands", "Runtime Commands"}));
  ASSERT_TRUE(build().sequence().OnCompile({"main.ks", false}));
  ASSERT_TRUE(WaitIdle("the failed start"));
  ASSERT_EQ(boxes().size(), 1u);
  // The typed name in this message proves that the sheet's value reached the build without the
  // project being saved.
  EXPECT_TRUE(boxes()[0].text.startsWith("The command 'nosuchcompiler.EXE Sales.pym main.ks' did not start."))
      << boxes()[0].text.toStdString();
  clear_boxes();
  // Set before TearDown, where closing the modified project brings up the save prompt.
  answer_boxes(IDNO);  // the modified project is not kept
}

TEST_F(BuildRun, APlugInTheCompilerCannotLoadIsNamedInAWindowWithTheSettingsFileListingIt) {
  wb::CWorkbenchApp& app = Open({"main.ks"});
  Write("proj/main.ks", kGoodProgram);
  // The file does not exist, so the compiler itself fails to load it and the workbench turns that
  // into a box.
  app.project()->AddFile("noplug.dll", "", true);
  ASSERT_TRUE(build().sequence().OnCompile({"main.ks", false}));
  ASSERT_TRUE(WaitIdle("the compile"));
  ASSERT_EQ(boxes().size(), 1u) << Output().join('|').toStdString();
  EXPECT_EQ(
      boxes()[0].text.toStdString(),
      "The compiler could not load the plug-in noplug.dll (Module not found). It is named in the [RLLs] section of " +
          Path("proj/Sales.pym") + ".");
  EXPECT_FALSE(HasFile("main.kx"));
}

// A settings write that the file refuses (read-only in a folder the user may
// write, for root as well) is shown with the file and the cause, the file
// stays as it was, and nothing goes on as if it had been written.
TEST_F(BuildRun, SettingsAFileRefusesAreShownAndNothingGoesOnWithoutThem) {
  // Each frozen file's content from just before it became read-only, compared after the refused
  // write.
  std::map<std::string, std::string> frozen;
  auto freeze = [&](const std::string& name) {
    frozen[name] = Read(name);
    ASSERT_EQ(::chmod(Path(name).c_str(), 0444), 0);
  };
  struct Case {
    const char* what;
    const char* file;    // what the box names
    const char* entry;   // what it says could not be written
    // Does the whole case, starting the workbench included, since some of the writes happen at
    // start-up.
    std::function<void()> save;
  };
  const Case cases[] = {
      {"run", "proj/Sales.pym", "[AutoStart] KXProgram1",
       [&] {
         Open({"main.ks"});
         Write("proj/main.ks", kGoodProgram);
         // Frozen only after Open has written the file; the compile then succeeds, and the run's
         // entry is the first write to be refused.
         freeze("proj/Sales.pym");
         build().sequence().OnRun({"main.ks", false});
         WaitIdle("the compile and the refused run");
         EXPECT_TRUE(HasFile("main.kx")) << "compiled";
         EXPECT_FALSE(HasFile("QEL.log")) << "never run";
       }},
      {"compile with a plug-in", "proj/Sales.pym", "[RLLs]",
       [&] {
         wb::CWorkbenchApp& app = Open({"main.ks"});
         Write("proj/main.ks", kGoodProgram);
         app.project()->AddFile("/lib/p.dll", "", false);
         freeze("proj/Sales.pym");
         // Here the plug-in list has to be written before the compiler starts, so the call itself
         // fails.
         EXPECT_FALSE(build().sequence().OnCompile({"main.ks", false}));
         WaitIdle("the refused compile");
         EXPECT_FALSE(HasFile("main.kx"));
       }},
      {"plug-in added to the project", "proj/Sales.pym", "[RLLs]",
       [&] {
         wb::CWorkbenchApp& app = Open({"main.ks"});
         freeze("proj/Sales.pym");
         // With true as the last argument, AddFile writes the list at once and meets the refusal
         // itself; the compile case above passes false and meets it in OnCompile.
         app.project()->AddFile("/lib/p.dll", "", true);
       }},
      {"the phone a new project's line starts", "windows/phonesim.ini", "[Program] ExePath",
       [&] {
         Start();
         // The file has no ExePath yet, so there is an entry to write.
         Write("windows/phonesim.ini", "[Phone]\nSmall=1\n");
         freeze("windows/phonesim.ini");
         wb::EnsureSimulatedPhone(Path("bin/phonesim"));
       }},
      {"the installation's defaults at the start", "windows/QEL.INI", "[GUI] ShowCtlPanel",
       [&] {
         // Both default entries are missing from the user's file, yet one box is expected, and it
         // names the first.
         Write("install/Defaults/QEL.INI", "[GUI]\nShowCtlPanel=1\nConfirmStop=0\n");
         Write("windows/QEL.INI", "[Service]\nDebug=0\n");
         freeze("windows/QEL.INI");
         Start();
         std::filesystem::remove(Path("install/Defaults/QEL.INI"));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Boxes left from the case before would spoil the count of one below.
    clear_boxes();
    c.save();
    ASSERT_EQ(boxes().size(), 1u) << Output().join('|').toStdString();
    EXPECT_EQ(boxes()[0].text.toStdString(),
              "Cannot write " + std::string(c.entry) + " into " + Path(c.file) + ": Access denied.");
    EXPECT_TRUE(boxes()[0].type & MB_ICONERROR);
    EXPECT_EQ(Read(c.file), frozen[c.file]);
    EXPECT_FALSE(build().driver().running());
    ::chmod(Path(c.file).c_str(), 0644);
    // Each case starts its own workbench, so this one ends here. The file was made writable again
    // just before, because several cases write the same settings file afresh.
    Stop();
  }
}

// A file that already holds what a run writes is not written: read-only,
// it still runs.
TEST_F(BuildRun, ARunWhoseReadOnlySettingsAlreadyNameItsProgramGoesOn) {
  Open({"main.ks"});
  Write("proj/main.ks", kGoodProgram);
  // Holds exactly what the run would write, so for main.ks there is nothing to change and the
  // read-only mode does not matter.
  Write("proj/Sales.pym", "[AutoStart]\nKXProgram1=main.kx\n");
  ASSERT_EQ(::chmod(Path("proj/Sales.pym").c_str(), 0444), 0);
  ASSERT_TRUE(build().sequence().OnRun({"main.ks", false}));
  ASSERT_TRUE(WaitIdle("the compile and the run"));
  // The message is evaluated only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(boxes().empty()) << boxes().front().text.toStdString();
  std::string log = Read("proj/QEL.log");
  std::u16string wide(reinterpret_cast<const char16_t*>(log.data()), log.size() / 2);
  EXPECT_NE(wide.find(u"digits 42#"), std::u16string::npos);
}

// The programs compile one after the other as a single build, and the run that should follow is
// refused for want of trunks.
TEST_F(BuildRun, AProjectCompilesItsProgramsInTurnAndRunsOnlyWithTrunks) {
  wb::CWorkbenchApp& app = Open({"a.ks", "b.ks"});
  Write("proj/a.ks", kGoodProgram);
  Write("proj/b.ks", kGoodProgram);
  std::string error;
  // Creates the line database but configures no trunk in it, which leads to the box expected at
  // the end.
  ASSERT_TRUE(linedb::CreateLineDatabase(app.project()->DatabasePath(), error)) << error;
  ASSERT_TRUE(build().sequence().OnRun({"", true}));
  // a.ks has already left the queue and is compiling, so only b.ks waits.
  EXPECT_EQ(build().sequence().queue(), std::deque<std::string>{"b.ks"});
  // The queue empties when b.ks is taken up, and by then a.ks must be finished.
  ASSERT_TRUE(qeltest::wait_for([&] { return build().sequence().queue().empty(); }, "b.ks's turn", kStepMs));
  EXPECT_TRUE(HasFile("a.kx"));
  ASSERT_TRUE(WaitIdle("the project's build"));
  EXPECT_TRUE(HasFile("b.kx"));
  // The opening and closing lines frame the whole project's build and are not repeated for each
  // program.
  EXPECT_EQ(Output().count("Compilation Complete"), 1) << Output().join('|').toStdString();
  EXPECT_EQ(Output().count("Compiling..."), 1);
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_TRUE(boxes()[0].text.startsWith("There are no trunks configured to run this project."));
  EXPECT_FALSE(build().driver().running());
}

TEST_F(BuildRun, DebugApplicationDebugsTheApplicationNotTheMaster) {
  Open({"main.ks"});
  Write("proj/main.ks", kGoodProgram);
  ASSERT_TRUE(build().sequence().OnDebug({"main.ks", false}));
  ASSERT_TRUE(WaitIdle("the compile"));
  // The debugger is handed the source's name, main.ks, and not the compiled main.kx.
  EXPECT_EQ(debugger_->started, std::vector<std::string>{"main.ks"});
}

TEST_F(BuildRun, TheCurrentTaskBarListsTheLiveTasksAndRuntimeErrorsShowInTheirBox) {
  wb::CWorkbenchApp& app = Start();
  wb::CTaskListFrame* tasks = app.frame()->taskList();
  // Each task starts with its file's index and its state. The second, {1, 2, 105}, is thus util.kx
  // in the state shown as Paused; the third, in state 6, is left out, so three tasks give two
  // entries.
  tasks->OnTaskList({{u"/p/main.kx", u"/p/util.kx"}, {{0, 1, 0}, {1, 2, 105}, {0, 6, 0}}});
  QComboBox* box = tasks->taskBox();
  ASSERT_EQ(box->count(), 2);
  EXPECT_EQ(box->itemText(1), "  1   /p/util.kx");
  // Selecting in the task list must move the box as well, and the commands follow the task's
  // state: a paused task can resume but not pause.
  tasks->tasks().SelectDebugTask(1);
  EXPECT_EQ(box->currentIndex(), 1);
  EXPECT_EQ(tasks->stateLabel()->toolTip(), "Current Task State (Paused)");
  EXPECT_EQ(tasks->stateLabel()->accessibleName(), "Paused");
  EXPECT_TRUE(app.frame()->action(wb::kCmdResume)->isEnabled());
  EXPECT_FALSE(app.frame()->action(wb::kCmdPause)->isEnabled());
  app.frame()->action(wb::kCmdResume)->trigger();
  // ASSERT, because the next line reads the first element.
  ASSERT_EQ(debugger_->calls.size(), 1u);
  EXPECT_EQ(debugger_->calls[0].second, 1);
  // The recorder answered true, so the bar shows the new state at once, without a message from a
  // runtime.
  EXPECT_EQ(tasks->stateLabel()->toolTip(), "Current Task State (Executing)");

  tasks->OnRuntimeError(u"");
  EXPECT_TRUE(boxes().empty());
  tasks->OnRuntimeError(u"616 main: Stack string overflow -- task stopped");
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].caption, "QEL Runtime Error");
  EXPECT_TRUE(boxes()[0].type & MB_ICONERROR);
}

}  // namespace
}  // namespace wbtest
