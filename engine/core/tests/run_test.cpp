// The engine as its hosts run it: start, programs, sleeping tasks, start
// failures and refused programs.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine_fixture.h"
#include "kx/kxfile.h"
#include "engine/monitor.h"
#include "platform/ini.h"
#include "platform/process.h"
#include "platform/window.h"

namespace {

HWND find_monitor(int timeoutMs) {
  for (int waited = 0; waited < timeoutMs; waited += 20) {
    if (HWND w = FindWindow("PYMMONITOR", "QEL Monitor")) return w;
    Sleep(20);
  }
  return 0;
}

const char* kHello = R"(dec
  var name : 20;
enddec
program
  name = "world";
  pymlog("Hello, " & name);
endprogram
)";

std::string pym(const std::string& extra = "") {
  return "[AutoStart]\nKXProgram1=hello.kx\n[GUI]\nStopIfNoTasks=1\n" + extra;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST(EngineRun, HostLoadsTheEngineRunsAutoStartAndStopsWithoutTasks) {
  RunDir d;
  d.write("app.pym", pym());
  d.compile("hello", kHello);
  EXPECT_EQ(d.run(host_path(), {"app.pym"}), 0);
  std::string log = d.log();
  EXPECT_TRUE(has(log, "QEL loaded from ")) << log;
  EXPECT_TRUE(has(log, "libengine.so")) << log;
  EXPECT_TRUE(has(log, "Running as user application")) << log;
  EXPECT_TRUE(has(log, "Settings file " + d.path("app.pym"))) << log;
  EXPECT_TRUE(has(log, "\tKXProgram1=hello.kx")) << log;
  EXPECT_TRUE(has(log, "Stopping: No active tasks")) << log;
  EXPECT_TRUE(has(log, "QEL stopped.")) << log;
  // The task's line carries the program, code offset and task number.
  EXPECT_TRUE(std::regex_search(log, std::regex(R"(\n\d{6} \d{6}\.\d\d hello:[0-9a-f]{4}\[0\] )"))) << log;
}

// The log holds callers' numbers: it is readable by its owner and group only.
TEST(EngineRun, LogIsNotWorldReadable) {
  RunDir d;
  d.write("app.pym", pym());
  d.compile("hello", kHello);
  const mode_t old = umask(022);
  EXPECT_EQ(d.run(host_path(), {"app.pym"}), 0);
  umask(old);
  struct stat st {};
  ASSERT_EQ(stat(d.path("QEL.log").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// What a process keeps in the runtime folder's windows/ (its endpoint
// "p<pid>" and its published windows "w<id>"), for processes other than
// this test's own.
std::vector<std::string> runtime_files(const RunDir& d) {
  std::vector<std::string> out;
  std::error_code ec;
  const std::string mine = std::to_string(getpid());
  for (const auto& e : std::filesystem::directory_iterator(d.rundir + "/windows", ec)) {
    std::string name = e.path().filename().string();
    if (name != "p" + mine) out.push_back(name);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// A stopped engine leaves nothing in the runtime folder, whichever way it
// stopped, and one that starts clears what an ended engine left there.
TEST(EngineRun, TheRuntimeFolderHoldsNothingOfAStoppedEngine) {
  RunDir d;
  d.write("app.pym", pym());
  d.compile("hello", kHello);
  // What an engine that was killed left: its endpoint and its window.
  pid_t dead = fork();
  if (dead == 0) _exit(0);
  waitpid(dead, nullptr, 0);
  std::filesystem::create_directories(d.rundir + "/windows");
  char window[32];
  std::snprintf(window, sizeof window, "w%016llx", static_cast<unsigned long long>(dead) << 32 | 1);
  for (const std::string& name : {"p" + std::to_string(dead), std::string(window)})
    std::ofstream(d.rundir + "/windows/" + name) << "left behind\n";
  EXPECT_EQ(d.run(host_path(), {"app.pym"}), 0);
  EXPECT_EQ(runtime_files(d), std::vector<std::string>{}) << "after a stop without tasks";

  setenv("QEL_RUNDIR", d.rundir.c_str(), 1);
  d.write("stay.pym", "[GUI]\nStopIfNoTasks=0\n");
  void* engine = d.start(testhost_path(), {"stay.pym"});
  ASSERT_NE(engine, nullptr);
  HWND w = find_monitor(10000);
  ASSERT_NE(w, 0u);
  EXPECT_TRUE(PostMessage(w, kMsgStop, 0, 0));
  EXPECT_EQ(d.wait(engine, 10000), 0);
  EXPECT_EQ(runtime_files(d), std::vector<std::string>{}) << "after a stop from another process";
}

// A lone task in an endless counting loop still gives the runtime its turn
// after each slice: a stop from another process ends it.
TEST(EngineRun, AStopEndsALoneTaskInAnEndlessCountingLoop) {
  RunDir d;
  setenv("QEL_RUNDIR", d.rundir.c_str(), 1);
  d.write("spin.pym", "[GUI]\nStopIfNoTasks=0\n[AutoStart]\nKXProgram1=spin.kx\n");
  d.compile("spin",
            "dec\n  var i : 12, s : 12;\nenddec\nprogram\n  pymlog(\"spinning\");\n"
            "  for (i = 0; i < 1; i--)\n    s = s + 1;\n  endfor\nendprogram\n",
            "spin.pym");
  void* engine = d.start(testhost_path(), {"spin.pym"});
  ASSERT_NE(engine, nullptr);
  HWND w = find_monitor(10000);
  ASSERT_NE(w, 0u);
  Sleep(500);
  EXPECT_TRUE(PostMessage(w, kMsgStop, 0, 0));
  EXPECT_EQ(d.wait(engine, 10000), 0) << d.log();
  EXPECT_NE(d.log().find("spinning"), std::string::npos) << d.log();
}

TEST(EngineRun, TaskOutputIsAStampedLogLine) {
  RunDir d;
  d.write("app.pym", pym());
  d.compile("hello", kHello);
  EXPECT_EQ(d.run(host_path(), {"app.pym"}), 0);
  std::vector<std::string> lines = task_lines(d.log());
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "Hello, world");
}

TEST(EngineRun, ProgramsOfTheStartRecordRunBesideAutoStart) {
  RunDir d;
  d.write("app.pym", pym());
  d.compile("hello", kHello);
  d.compile("other", "program\n  pymlog(\"other\");\nendprogram\n");
  EXPECT_EQ(d.run(testhost_path(), {"app.pym", "other"}), 0);
  std::vector<std::string> lines = task_lines(d.log());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "other"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Hello, world"), lines.end());
}

// The builtin trace of a resumed call is written when the task wakes, so the
// order of those lines is the wake order (resumed tasks then run newest first).
TEST(EngineRun, SleepingTasksWakeInOrder) {
  struct Case {
    int tenthsA, tenthsB;
    const char* expectedWakeOrder;   // empty: the order they went to sleep in
  } cases[] = {{3, 3, ""}, {6, 1, "BA"}, {1, 6, "AB"}, {0, 0, ""}};
  std::regex stamped(R"(^\d{6} \d{6}\.\d\d \S+:[0-9a-f]{4,}\[(\d+)\] (.*)$)");
  for (const Case& c : cases) {
    RunDir d;
    d.write("app.pym", "[GUI]\nStopIfNoTasks=1\n[Trace]\nOverride=1\nBuiltins=1\n");
    auto prog = [](const char* n, int tenths) {
      return std::string("program\n  pymlog(\"sleep ") + n + "\");\n  sleep(" + std::to_string(tenths) +
             ");\nendprogram\n";
    };
    d.compile("a", prog("A", c.tenthsA));
    d.compile("b", prog("B", c.tenthsB));
    ASSERT_EQ(d.run(testhost_path(), {"app.pym", "a", "b"}), 0);
    std::map<std::string, std::string> nameOf;   // task number -> program letter
    std::string slept, woke;
    std::istringstream in(d.log());
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
      if (!std::regex_match(line, m, stamped)) continue;
      std::string text = m[2];
      if (text.rfind("sleep ", 0) == 0) {
        nameOf[m[1]] = text.substr(6);
        slept += text.substr(6);
      } else if (text.rfind("@B sleep(", 0) == 0 && text.find("suspending") == std::string::npos) {
        woke += nameOf[m[1]];
      }
    }
    ASSERT_EQ(slept.size(), 2u) << d.log();
    EXPECT_EQ(woke, *c.expectedWakeOrder ? std::string(c.expectedWakeOrder) : slept)
        << c.tenthsA << "/" << c.tenthsB << "\n" << d.log();
  }
}

TEST(EngineRun, AFailingStartStepLeavesItsNameInStartupLog) {
  const struct {
    const char* settings;
    const char* step;
    const char* error;
  } cases[] = {
      {"[Task]\nMaxCount=70000\n", "TaskOnPymStart", "[Task] MaxCount=70000, max=65533"},
      {"[R4]\ngcIEBytes=272\n", "BiGcOnPymStart", "MAXIE too large"},
  };
  for (const auto& c : cases) {
    RunDir d;
    d.write("app.pym", pym(c.settings));
    d.compile("hello", kHello);
    EXPECT_EQ(d.run(testhost_path(), {"app.pym"}), 1);
    EXPECT_EQ(plat::IniGet(d.win + "/QEL.INI", "StartupLog", "LastStep"), c.step);
    std::string log = d.log();
    EXPECT_TRUE(has(log, "QEL Startup Error\n")) << log;
    EXPECT_TRUE(has(log, c.error)) << log;
    EXPECT_TRUE(has(log, "QEL exit: Initialization failed")) << log;
    EXPECT_TRUE(has(log, "Stopping: Initialization failed")) << log;
  }
}

// A settings file the engine may not replace (read-only, root too) stays as
// it was and the engine says so: a start note QEL.INI refuses ends the start
// with the fatal box's text and status 1; a setting a script changes that the
// settings file refuses is an error line of the log, and the run goes on.
TEST(EngineRun, ReadOnlySettingsFilesAreKeptAndTheRefusalIsTold) {
  const char* kCtrlBreak = "program\n  errctl(2);\n  pymlog(\"went on\");\nendprogram\n";
  struct Case {
    const char* file;      // made read-only, under the run's folder
    const char* program;   // hello.kx's source
    int code;
    bool inLog;            // told in QEL.log, else on standard error
  } const cases[] = {
      {"win/QEL.INI", kHello, 1, false},
      {"app.pym", kCtrlBreak, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    RunDir d;
    d.write("app.pym", pym());
    d.write("win/QEL.INI", "[StartupLog]\nLastStep=Before\n");
    d.compile("hello", c.program);
    const std::string before = d.read(c.file);
    ASSERT_EQ(chmod(d.path(c.file).c_str(), 0444), 0);
    const int fd = open(d.path("stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    plat::SpawnOptions opt;
    opt.workingDir = d.dir;
    opt.extraEnv = d.env();
    opt.stderrFd = fd;
    void* engine = plat::Spawn({testhost_path(), "app.pym"}, opt);
    close(fd);
    EXPECT_EQ(d.wait(engine, 30000), c.code);
    EXPECT_EQ(d.read(c.file), before);
    const std::string told = c.inLog ? d.log() : d.read("stderr.txt");
    const std::string text = c.inLog ? "@E Failed to write to " + d.path(c.file) + ": Access is denied."
                                     : "Failed to write to QEL.INI";
    EXPECT_TRUE(has(told, text)) << told;
    if (c.inLog) {
      EXPECT_TRUE(has(told, "went on")) << told;
    }
  }
}

TEST(EngineRun, StartStepsAreAnnouncedUpToTheLast) {
  RunDir d;
  d.write("app.pym", pym());
  d.compile("hello", kHello);
  EXPECT_EQ(d.run(testhost_path(), {"app.pym"}), 0);
  EXPECT_EQ(plat::IniGet(d.win + "/QEL.INI", "StartupLog", "LastStep"), "SysTrayOnPymStart");
}

// A runtime folder others can enter is refused before anything is placed
// anywhere, with a text that names the folder and QEL_RUNDIR.
TEST(EngineRun, RuntimeFolderOpenToOthersStopsTheStart) {
  RunDir d;
  d.write("app.pym", pym());
  d.compile("hello", kHello);
  ASSERT_EQ(chmod(d.rundir.c_str(), 0755), 0);
  int err[2];
  ASSERT_EQ(pipe(err), 0);
  plat::SpawnOptions opt;
  opt.workingDir = d.dir;
  opt.extraEnv = d.env();
  opt.stderrFd = err[1];
  HANDLE engine = plat::Spawn({testhost_path(), "app.pym"}, opt);
  close(err[1]);
  ASSERT_NE(engine, nullptr);
  std::string text;
  char buf[512];
  for (ssize_t n; (n = read(err[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
  close(err[0]);
  EXPECT_EQ(d.wait(engine, 30000), 1);
  EXPECT_TRUE(has(text, "The runtime folder " + d.rundir + " is open to others")) << text;
  EXPECT_TRUE(has(text, "QEL_RUNDIR")) << text;
  for (const char* planted : {"windows", "pipe", "winmsg.tab", "atoms.tab"}) {
    EXPECT_FALSE(std::filesystem::exists(d.path(planted))) << planted;
    EXPECT_FALSE(std::filesystem::exists(d.rundir + "/" + planted)) << planted;
  }
}

namespace {

// The steps a start announced, in order, from the debugger output.
std::vector<std::string> announced_steps(RunDir& d, const std::string& pymText) {
  d.write("app.pym", pymText);
  d.compile("hello", kHello);
  std::string errPath = d.path("stderr.txt");
  int fd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  plat::SpawnOptions opt;
  opt.workingDir = d.dir;
  opt.extraEnv = d.env();
  opt.extraEnv.push_back("QEL_DEBUG_OUTPUT=1");
  opt.stderrFd = fd;
  void* p = plat::Spawn({testhost_path(), "app.pym"}, opt);
  close(fd);
  EXPECT_EQ(d.wait(p, 30000), 0);
  std::vector<std::string> steps;
  std::istringstream in(d.read("stderr.txt"));
  const std::string mark = "StartupLog LastStep=";
  for (std::string line; std::getline(in, line);)
    if (line.rfind(mark, 0) == 0) steps.push_back(line.substr(mark.size()));
  return steps;
}

}  // namespace

// Every step of the start, the board modules' too, is announced in order,
// also when they set the simulated board up; the plug-ins' step comes early
// or late as the settings say.
TEST(EngineRun, EveryStartStepIsAnnouncedInOrder) {
  const std::vector<std::string> table = {
      "VerifyOrvelDllVersion", "VariableOnPymStart", "CommandWindowOnPymStart", "VidOnPymStart",
      "LogOnPymStart", "ProgOnPymStart", "TaskOnPymStart", "FileIoHackOnPymStart", "BiFilOnPymStart",
      "PartParOnPymStart", "AutoScanOnPymStart", "TimerOnPymStart", "R4SrlOnPymStart", "BiScOnPymStart",
      "PrParOnPymStart", "BiBufOnPymStart", "BiDbOnPymStart", "BiDcbOnPymStart", "BiDtiOnPymStart",
      "BiGcOnPymStart", "BiFxOnPymStart", "BiGlbOnPymStart", "BiGlbxOnPymStart", "BiGrpOnPymStart",
      "BiMsgOnPymStart", "BiSemOnPymStart", "BiSemxOnPymStart", "BiSerOnPymStart", "BiTraceOnPymStart",
      "BiVidOnPymStart", "BiOrvelOnPymStart", "BiKbOnPymStart", "SysTrayOnPymStart"};
  for (const char* settings : {"", "[RLLs]\nLoadEarly=1\n", "[R4]\nEnable=1\n"}) {
    bool early = std::string(settings).find("LoadEarly") != std::string::npos;
    std::vector<std::string> expected = table;
    auto at = early ? std::find(expected.begin(), expected.end(), "TaskOnPymStart") + 1
                    : std::find(expected.begin(), expected.end(), "SysTrayOnPymStart");
    expected.insert(at, "RLLOnPymStart");
    RunDir d;
    EXPECT_EQ(announced_steps(d, pym(settings)), expected) << settings;
    if (std::string(settings).find("Enable") != std::string::npos) {
      EXPECT_TRUE(has(d.log(), "Boards: 1 voice, 4 lines, 0 digital, 0 fax")) << d.log();
    }
    EXPECT_EQ(plat::IniGet(d.win + "/QEL.INI", "StartupLog", "LastStep"), "SysTrayOnPymStart");
  }
}

TEST(EngineRun, MissingProgramStopsTheStart) {
  RunDir d;
  d.write("app.pym", "[AutoStart]\nKXProgram1=absent\n");
  EXPECT_EQ(d.run(testhost_path(), {"app.pym"}), 1);
  std::string log = d.log();
  EXPECT_TRUE(has(log, "@E 665 Program file not found: \"absent.kx\"")) << log;
  EXPECT_TRUE(has(log, "Cannot open program file \"absent\"")) << log;
  EXPECT_TRUE(has(log, "Stopping: Startup failed")) << log;
}

namespace {

// A program of one variable whose code is 'code' followed by endfile.
void write_program(const std::string& path, std::vector<std::uint8_t> code) {
  code.push_back(51);
  CKxFile kx;
  ASSERT_TRUE(kx.Create(path));
  kx::KxHeader h;
  h.stackDepth = 16;
  h.stackStringSize = 256;
  h.dataSize = 4;
  h.longestString = 127;
  ASSERT_TRUE(kx.SetHeaderFields(h));
  ASSERT_TRUE(kx.AddVar(1));
  ASSERT_TRUE(kx.AppendCodeBlock(code.data(), code.size()));
  ASSERT_TRUE(kx.Close()) << kx.GetLastErrorText();
}

}  // namespace

TEST(EngineRun, CorruptProgramsAreRefusedAtLoad) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> code;   // empty: a truncated compiled program
    const char* reason;
  } cases[] = {
      {"bad jump target", {27, 100, 0, 35}, "jump target"},
      {"variable out of range", {2, 5, 34, 35}, "variable 5"},
      {"array that does not exist", {1, 0x31, 0, 0, 0, 44, 0, 34, 35}, "array 0"},
      {"opcode outside the set", {36, 35}, "invalid instruction"},
      {"truncated file", {}, ""},
  };
  for (const Case& c : cases) {
    RunDir d;
    d.write("app.pym", "[AutoStart]\nKXProgram1=bad.kx\n");
    if (c.code.empty()) {
      d.compile("bad", kHello);
      std::string image = d.read("bad.kx");
      d.write("bad.kx", image.substr(0, image.size() - 7));
    } else {
      write_program(d.path("bad.kx"), c.code);
    }
    EXPECT_EQ(d.run(testhost_path(), {"app.pym"}), 1) << c.what;
    std::string log = d.log();
    EXPECT_TRUE(has(log, "@E 668 Invalid .kx file: ")) << c.what << "\n" << log;
    EXPECT_TRUE(has(log, c.reason)) << c.what << "\n" << log;
    EXPECT_TRUE(has(log, "Error 3 program file \"bad.kx\"")) << c.what << "\n" << log;
  }
}

TEST(MonitorWindow, AStopMessageFromAnotherProcessEndsTheEngineWithItsCode) {
  RunDir d;
  setenv("QEL_RUNDIR", d.rundir.c_str(), 1);
  d.write("app.pym", "[GUI]\nStopIfNoTasks=0\n");
  void* engine = d.start(testhost_path(), {"app.pym"});
  ASSERT_NE(engine, nullptr);
  HWND w = find_monitor(10000);
  ASSERT_NE(w, 0u);
  EXPECT_TRUE(PostMessage(w, kMsgStop, 42, 0));
  EXPECT_EQ(d.wait(engine, 10000), 42);
  EXPECT_NE(d.log().find("Stopping: Command from external application (e.g. workbench)"), std::string::npos)
      << d.log();
}

// The service host's stop: the stop steps run and the runtime's loop ends,
// so the host's call returns and it ends normally.
TEST(MonitorWindow, AServiceStopEndsTheLoopAndTheHostReturns) {
  RunDir d;
  setenv("QEL_RUNDIR", d.rundir.c_str(), 1);
  d.write("app.pym", "[GUI]\nStopIfNoTasks=0\n");
  void* engine = d.start(testhost_path(), {"app.pym"});
  ASSERT_NE(engine, nullptr);
  HWND w = find_monitor(10000);
  ASSERT_NE(w, 0u);
  SendMessage(w, kMsgServiceStop, 0, 0);
  EXPECT_EQ(d.wait(engine, 10000), 0);
  EXPECT_NE(d.log().find("Stopping: Service stopped"), std::string::npos) << d.log();
}

TEST(MonitorWindow, EndOfSessionWithoutConsoleStopsAsTheUnshownConfirmationDoes) {
  struct Case {
    const char* confirm;
    int code;
    const char* reason;
  } cases[] = {{"0", 0, "GUI command, [UserInterface] ConfirmStop=false"},
               {"1", 1, "CreateDialog(IDD_CONFIRMSTOP) failed"}};
  for (const Case& c : cases) {
    RunDir d;
    setenv("QEL_RUNDIR", d.rundir.c_str(), 1);
    setenv("QEL_HEADLESS", "1", 1);
    d.write("app.pym", std::string("[GUI]\nStopIfNoTasks=0\nConfirmStop=") + c.confirm + "\n");
    void* engine = d.start(testhost_path(), {"app.pym"});
    ASSERT_NE(engine, nullptr);
    HWND w = find_monitor(10000);
    ASSERT_NE(w, 0u);
    EXPECT_TRUE(PostMessage(w, kWmQueryEndSession, 0, 1));
    EXPECT_EQ(d.wait(engine, 10000), c.code);
    std::string log = d.log();
    EXPECT_TRUE(has(log, "Shutdown requested, WM_QUERYENDSESSION wParam=0x0 lParam=0x1")) << log;
    EXPECT_TRUE(has(log, c.reason)) << log;
  }
}

// Nobody can answer the question: a service at log-off and a set password
// refuse it, and the engine goes on until stopped. (Posted: a reply could not
// find this process once an earlier test has moved QEL_RUNDIR.)
TEST(MonitorWindow, EndOfSessionThatIsNotConfirmedLeavesTheEngineRunning) {
  struct Case {
    const char* service;
    bool password;
    LPARAM flags;
    bool logged;
  } cases[] = {{"1", false, static_cast<LPARAM>(0x80000000u), false}, {"0", true, 0, true}};
  for (const Case& c : cases) {
    RunDir d;
    setenv("QEL_RUNDIR", d.rundir.c_str(), 1);
    setenv("QEL_HEADLESS", "1", 1);
    setenv("QEL_TEST_SERVICE", c.service, 1);
    if (c.password) d.write("win/XBUGFIX.INI", "[CodePage]\nUSEnglish=$argon2id$set\n");
    d.write("app.pym", "[GUI]\nStopIfNoTasks=0\nConfirmStop=0\n");
    void* engine = d.start(testhost_path(), {"app.pym"});
    unsetenv("QEL_TEST_SERVICE");
    ASSERT_NE(engine, nullptr);
    HWND w = find_monitor(10000);
    ASSERT_NE(w, 0u);
    EXPECT_TRUE(PostMessage(w, kWmQueryEndSession, 0, c.flags));
    EXPECT_TRUE(PostMessage(w, kMsgStop, 42, 0));
    // The engine may still be starting on a loaded machine: the posted
    // messages wait in its queue meanwhile.
    EXPECT_EQ(d.wait(engine, 30000), 42) << c.service;
    EXPECT_EQ(has(d.log(), "Shutdown requested"), c.logged) << d.log();
  }
}

TEST(EngineRun, ACrashWritesTheReportAndLetsTheSystemEndTheProcess) {
  RunDir d;
  d.write("app.pym", "[AutoStart]\nKXProgram1=crash.kx\n");
  d.compile("crash", "program\n  pymlog(\"before\");\n  DMX_route(1, 2, 3, 4);\nendprogram\n");
  int rc = d.run(testhost_path(), {"app.pym"});
  EXPECT_EQ(rc, 128 + SIGSEGV);
  std::string report = d.read("EXCEPT.RPT");
  EXPECT_NE(report.find("EXCEPTION report generated for "), std::string::npos) << report;
  EXPECT_NE(report.find("Exception code: C0000005 ACCESS_VIOLATION"), std::string::npos) << report;
  EXPECT_NE(report.find("Stack trace:"), std::string::npos) << report;
  EXPECT_NE(d.log().find("before"), std::string::npos);
}

TEST(EngineRun, TheLogRollsOverPastItsSizeLimit) {
  RunDir d;
  d.write("app.pym", "[AutoStart]\nKXProgram1=many.kx\n[Log]\nMaxSizeKb=10\nUnicode=0\n");
  d.compile("many",
            "dec\n  var i : 6;\nenddec\nprogram\n  for (i = 0; i < 4000; i++)\n"
            "    pymlog(\"line \", i, \" ....................................................\");\n"
            "  endfor\nendprogram\n");
  ASSERT_EQ(d.run(testhost_path(), {"app.pym"}), 0);
  std::string first = d.read("QEL_First.log");
  std::string current = d.read("QEL.log");
  EXPECT_GT(first.size(), 128u * 1024);   // MaxSizeKb below 128 counts as 128
  EXPECT_LT(current.size(), first.size());
  // Every line is in one of the two files, and a line is never split.
  std::string all = first + current;
  for (int i : {0, 1234, 3999})
    EXPECT_NE(all.find("line " + std::to_string(i) + " ...."), std::string::npos) << i;
  EXPECT_EQ(first.back(), '\n');
}
