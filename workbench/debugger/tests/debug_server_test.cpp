// The debugger server and the workbench's client, with a stand-in debug
// library: how the server is made and fails to be made, what it passes to
// the library, and how the client answers when it is lost.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QtCore/qtestsupport_core.h>
#include <cerrno>
#include <fcntl.h>

#include "debug_fixture.h"
#include "debugger/debug_client.h"
#include "debugger/server_watch.h"
#include "platform/debug.h"
#include "platform/ini.h"
#include "testing/tool_run.h"

namespace dbgtest {
namespace {

namespace fs = std::filesystem;

class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log_ = project_.Dir() / "fakedbg.log";
    setenv("QEL_FAKEDBG_LOG", log_.c_str(), 1);
    project_.UseDebugLibrary(Env("QEL_FAKEDBG"));
  }
  std::string Log() const { return qeltest::ReadFile(log_); }
  // Creates a server with the process's standard error caught in a file.
  bool CreateCatchingErrors(std::string& errors) {
    // Descriptor 2 itself is redirected, not just the C stream, so text that the server process
    // writes there can be caught too. The first flush keeps earlier text out of the file, and the
    // second writes out later text before the switch back.
    fs::path file = project_.Dir() / "stderr.txt";
    std::fflush(stderr);
    int saved = dup(2);
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 2);
    close(fd);
    bool made = DebugCreateServer();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    errors = qeltest::ReadFile(file);
    return made;
  }
  // waitpid fails with ECHILD when the process has no child at all. A child still running gives 0
  // and an ended one not yet waited for gives its id, so both count as left over.
  static bool NoChildLeft() { return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

  Project project_;
  fs::path log_;
};

TEST_F(ServerTest, CreationFailsWithTheServersTextAndLeavesNoProcess) {
  struct Case {
    std::string qelIni, text;
  };
  const Case cases[] = {
      {"[Other]\nX=1\n", "engine Debug DLL name not specified in QEL.INI"},
      {"[DLLs]\nDebug=" + (project_.Dir() / "missing.so").string() + "\n", "Could not initialize QEL debugger"},
  };
  std::vector<std::pair<std::string, std::string>> boxes;
  // Takes the place of the real box and answers it at once. The lambda refers to the local list,
  // so the former hook is put back before the test ends.
  plat::MessageBoxHook saved = plat::SetMessageBoxHook([&](const std::string& text, const std::string& caption, UINT) {
    boxes.emplace_back(caption, text);
    return IDOK;
  });
  for (const Case& c : cases) {
    project_.WriteQelIni(c.qelIni);
    boxes.clear();
    std::string errors;
    EXPECT_FALSE(CreateCatchingErrors(errors)) << c.text;
    EXPECT_NE(errors.find("QEL Debuffer Server: " + c.text), std::string::npos) << errors;
    // The server's text reaches the user in the workbench's own box.
    const std::vector<std::pair<std::string, std::string>> shown = {{"QEL Debuffer Server", c.text}};
    EXPECT_EQ(boxes, shown);
    EXPECT_FALSE(DebugClient().Exists());
    EXPECT_TRUE(NoChildLeft());
    EXPECT_EQ(DebugResumeTask(0), dbg::kDbgNoServer);
  }
  plat::SetMessageBoxHook(saved);
}

TEST_F(ServerTest, AMissingExportAnswers20AndTheOthersPassTheirResults) {
  ASSERT_TRUE(DebugCreateServer());
  EXPECT_FALSE(DebugCreateServer()) << "one server per run";
  EXPECT_EQ(DebugGetStack(0), dbg::kDbgNoExport);
  EXPECT_EQ(DebugStartRuntime(u"app.pym"), dbg::kDbgNoExport);
  EXPECT_EQ(DebugResumeTask(0), dbg::kDbgOk);
  EXPECT_EQ(DebugResumeTask(7), dbg::kDbgBadArgs);
  std::int32_t value = 0;
  EXPECT_EQ(DebugGetOption(dbg::kDbgOptNewTasksPaused, &value), dbg::kDbgOk);
  EXPECT_EQ(value, 50);
}

TEST_F(ServerTest, NullArgumentsAnswer903WithoutACall) {
  ASSERT_TRUE(DebugCreateServer());
  EXPECT_EQ(DebugStartRuntime(nullptr), dbg::kDbgNullArgument);
  EXPECT_EQ(DebugSetBreakpoint(nullptr), dbg::kDbgNullArgument);
  EXPECT_EQ(DebugClearBreakpoint(nullptr), dbg::kDbgNullArgument);
  EXPECT_EQ(DebugGetOption(1, nullptr), dbg::kDbgNullArgument);
  EXPECT_EQ(DebugGetVarValue(0, 0, nullptr), dbg::kDbgNullArgument);
  std::int32_t max = 0;
  EXPECT_EQ(DebugStart(nullptr, 1, -1, &max), dbg::kDbgBadArgs) << "no descriptor, no folder";
}

TEST_F(ServerTest, LoadTaskPassesTheCountAndANullEndedList) {
  ASSERT_TRUE(DebugCreateServer());
  const char16_t* three[] = {u"a", u"", u"c"};
  EXPECT_EQ(DebugLoadTask(u"prog", 3, three, true), dbg::kDbgOk);
  EXPECT_EQ(DebugLoadTask(u"prog", 0, nullptr, false), dbg::kDbgOk);
  // The empty string arrives as an item of its own and does not end the list. The word "ended" is
  // logged when the entry after the last item is null; a count of 0 arrives as a null list.
  EXPECT_EQ(Log(),
            "LoadTask prog count=3 paused=1 [a] [] [c] ended\n"
            "LoadTask prog count=0 paused=0 list=null\n");
}

TEST_F(ServerTest, AValueTheLibraryLeavesUnwrittenIsEmpty) {
  ASSERT_TRUE(DebugCreateServer());
  // Filled with x so that a null in the first place can come only from the call, as the library
  // writes nothing there.
  std::u16string buffer(dbg::kValueBufferUnits, u'x');
  EXPECT_EQ(DebugGetVarValue(2, 5, buffer.data()), dbg::kDbgOk);
  EXPECT_EQ(buffer[0], u'\0');
  EXPECT_EQ(Log(), "GetVarValue 2 5\n");
}

TEST_F(ServerTest, TheDebuggerStartCarriesThePipeAndTheLargestMessage) {
  ASSERT_TRUE(DebugCreateServer());
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::int32_t max = 0;
  std::u16string dir = project_.Dir().u16string();
  EXPECT_EQ(DebugStart(dir.c_str(), getpid(), fds[1], &max), dbg::kDbgOk);
  EXPECT_EQ(max, 4321);
  // The read sees the end of the pipe only when every write end is closed, so the test closes its
  // own first. A copy still open in the server would leave the read blocked.
  close(fds[1]);
  char byte;
  EXPECT_EQ(read(fds[0], &byte, 1), 0) << "the library closed the only other copy";
  close(fds[0]);
  EXPECT_EQ(Log(), "DebuggerStart fd=yes\n");
}

TEST_F(ServerTest, OptionsGoOutInTheirOrderEachOneWhenUnset) {
  ASSERT_TRUE(DebugCreateServer());
  ShellDouble shell(project_);
  OptionsDouble options;
  CDebugManager manager(shell, options);
  manager.SendDebugOptions();
  options.values = {{"BreakOnIndexRange", 0}, {"BreakOnRestart", 0}};
  manager.SendDebugOptions();
  // Option 5 goes out before option 4. In the second round just the two stored names, options 3
  // and 4, are 0; the others fall back to 1.
  EXPECT_EQ(Log(),
            "SetOption 1=1\nSetOption 2=1\nSetOption 3=1\nSetOption 5=1\nSetOption 4=1\n"
            "SetOption 1=1\nSetOption 2=1\nSetOption 3=0\nSetOption 5=1\nSetOption 4=0\n");
}

TEST_F(ServerTest, AKilledServerGives902AndThenNoServer) {
  ASSERT_TRUE(DebugCreateServer());
  ASSERT_GT(DebugClient().ServerProcessId(), 0);
  ASSERT_EQ(kill(DebugClient().ServerProcessId(), SIGKILL), 0);
  // The loss shows in the call's own answer. Later calls give the same one until DebugStop, which
  // reports the failure once and drops the server, so the second stop finds none.
  EXPECT_EQ(DebugResumeTask(0), dbg::kDbgCallFailed);
  EXPECT_EQ(DebugResumeTask(0), dbg::kDbgCallFailed) << "a lost server stays lost";
  EXPECT_EQ(DebugStop(), dbg::kDbgCallFailed);
  EXPECT_EQ(DebugStop(), dbg::kDbgNoServer);
  EXPECT_TRUE(NoChildLeft());
}

// The watch on the connection tells of the killed server by itself, once,
// while nothing is asked of it.
TEST_F(ServerTest, AKilledServerIsNoticedFromItsConnectionOnce) {
  // The application keeps a reference to argc and uses argv, so both must live as long as it does.
  int argc = 1;
  char name[] = "debugger_tests";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  ASSERT_TRUE(DebugCreateServer());
  int told = 0;
  ServerHangupWatch watch(DebugClient().Socket(), [&told] { ++told; });
  // The answer to this call may wake the notifier although nothing is left to read, which the
  // watch must not take for a hang-up.
  DebugSetOption(1, 1);
  QCoreApplication::processEvents();
  EXPECT_EQ(told, 0) << "a call's answer is not a hang-up";
  ASSERT_EQ(kill(DebugClient().ServerProcessId(), SIGKILL), 0);
  ASSERT_TRUE(QTest::qWaitFor([&told] { return told > 0; }, 60000)) << "the hang-up, without a call";
  // A closed connection stays readable, so a watch that was still enabled would report again here.
  QCoreApplication::processEvents();
  EXPECT_EQ(told, 1);
  EXPECT_EQ(DebugStop(), dbg::kDbgCallFailed);
  EXPECT_TRUE(NoChildLeft());
}

TEST_F(ServerTest, ACallThatTakesTooLongLosesTheServer) {
  CDebugClient client;
  client.SetServerProgram(BuiltPath("bin/debugsvr"));
  ASSERT_TRUE(client.Create());
  // Set after the start: a sanitized server under load takes longer than this to start.
  client.SetTimeouts(200, 10000);
  EXPECT_EQ(client.BreakAllTasks(), dbg::kDbgCallFailed);
  EXPECT_EQ(client.Call(dbgwire::Method::ResumeTask, {0}), dbg::kDbgCallFailed);
  client.Release();
  EXPECT_TRUE(NoChildLeft());
}

TEST_F(ServerTest, EndingTheRunTwiceIsHarmless) {
  ShellDouble shell(project_);
  OptionsDouble options;
  CDebugManager manager(shell, options);
  ASSERT_TRUE(DebugCreateServer());
  EXPECT_EQ(DebugStop(), dbg::kDbgOk);
  EXPECT_EQ(DebugStop(), dbg::kDbgNoServer);
  manager.EndDebugging();
  manager.EndDebugging();
  EXPECT_EQ(shell.closed, 2);
  EXPECT_EQ(Log(), "DebuggerStop\n");
}

TEST_F(ServerTest, AStartWritesTheProgramIntoTheSettingsAndStartsTheRun) {
  ShellDouble shell(project_);
  OptionsDouble options;
  CDebugManager manager(shell, options);
  manager.StartDebugging((project_.Dir() / "main.ks").string());
  EXPECT_TRUE(manager.DebuggingActive());
  EXPECT_TRUE(shell.fatal.empty());
  EXPECT_EQ(manager.MaxMessageBytes(), 4321);
  EXPECT_EQ(plat::IniGet((project_.Dir() / "app.pym").string(), "AutoStart", "KXProgram1"),
            (project_.Dir() / "main.kx").string());
  manager.EndDebugging();
  EXPECT_FALSE(manager.DebuggingActive());
  EXPECT_EQ(Log(),
            "SetOption 1=1\nSetOption 2=1\nSetOption 3=1\nSetOption 5=1\nSetOption 4=1\n"
            "DebuggerStart fd=yes\nDebuggerStop\n");
}

TEST_F(ServerTest, AStartThatCannotGoOnEndsThroughTheFatalExit) {
  struct Case {
    const char* startResult;
    bool tasksWindow;
    const char* fatal;
  };
  // In the first case the library would start but the tasks window does not open; in the second
  // the window opens but the library answers 7, and that number appears in the text.
  const Case cases[] = {{"0", false, "Cannot create TreeDoc"}, {"7", true, "DbgDebuggerStart=7"}};
  for (const Case& c : cases) {
    setenv("QEL_FAKEDBG_START", c.startResult, 1);
    ShellDouble shell(project_);
    shell.canOpenTasks = c.tasksWindow;
    OptionsDouble options;
    CDebugManager manager(shell, options);
    manager.StartDebugging((project_.Dir() / "main.ks").string());
    EXPECT_EQ(shell.fatal, std::vector<std::string>{c.fatal});
    EXPECT_FALSE(manager.DebuggingActive());
    // Letting the server go makes the next round start a new one, which then gets the changed
    // environment variable.
    DebugClient().Release();
  }
  unsetenv("QEL_FAKEDBG_START");
}

TEST(DebugServerSwitches, RegistrationExitsAtOnceAndAHandStartIsRefused) {
  fs::path dir = qeltest::FreshDir("debugsvr-switches");
  struct Case {
    std::vector<std::string> args;
    int code;
  };
  // The switches work with / or -, short or long, and also after another argument. A word without
  // a prefix, or no argument at all, ends with 1.
  const Case cases[] = {
      {{"/regserver"}, 0}, {{"-R"}, 0}, {{"/UnregServer"}, 0}, {{"-u"}, 0},
      {{"-Embedding", "/r"}, 0}, {{"regserver"}, 1}, {{}, 1},
  };
  for (const Case& c : cases) {
    qeltest::ToolRun r = qeltest::RunTool("debugsvr", c.args, dir);
    EXPECT_EQ(r.code, c.code) << (c.args.empty() ? "" : c.args[0]);
    if (c.code == 1) {
      EXPECT_NE(r.err.find("not started by hand"), std::string::npos) << r.err;
    }
  }
  fs::remove_all(dir);
}

TEST(CompiledProgramName, TheFileNamesExtensionBecomesKx) {
  struct Case {
    const char *source, *compiled;
  };
  // Only a dot in the last part of the path counts as the start of an extension: my.proj stays as
  // it is and main gets .kx added. Of main.test.ks just the final .ks is replaced.
  const Case cases[] = {
      {"C:\\proj\\main.ks", "C:\\proj\\main.kx"},
      {"/home/u/my.proj/main.ks", "/home/u/my.proj/main.kx"},
      {"C:\\my.proj\\main", "C:\\my.proj\\main.kx"},
      {"main.test.ks", "main.test.kx"},
      {"main", "main.kx"},
  };
  for (const Case& c : cases) EXPECT_EQ(CompiledProgramName(c.source), c.compiled);
}

}  // namespace
}  // namespace dbgtest
