// The stand-alone engine with and without a display: the screen is read
// through the engine window from another process, and Ctrl+Break asks the
// stop question that 'y' answers.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/monitor.h"
#include "engine_fixture.h"
#include "platform/process.h"
#include "platform/sync.h"
#include "platform/window.h"

namespace {

const char* kScreen = R"(program
  vid_clear();
  vid_cur_pos(3, 5);
  vid_set_attr(14, 1);
  vid_print("Hello");
  while (1)
    kb_get();
  endwhile
endprogram
)";

HWND find_monitor(int timeoutMs) {
  for (int waited = 0; waited < timeoutMs; waited += 20) {
    if (HWND w = FindWindow("PYMMONITOR", "QEL Monitor")) return w;
    Sleep(20);
  }
  return 0;
}

long read_cell(HWND w, int row, int col) { return static_cast<long>(SendMessage(w, kMsgReadCell, row * 80 + col, 0)); }

// Waits until the script has written its greeting; the cells as read.
std::string greeting(HWND w) {
  for (int i = 0; i < 250; ++i) {
    if (read_cell(w, 3, 5) == (0x1EL << 16 | 'H')) break;
    Sleep(20);
  }
  std::string s;
  for (int c = 5; c < 10; ++c) s += static_cast<char>(read_cell(w, 3, c) & 0xFFFF);
  return s;
}

// The window layer keeps the first runtime directory it sees: every engine of
// this process's tests shares one.
struct SharedRundir {
  std::string dir;
  SharedRundir() {
    char tmpl[] = "/tmp/qel-ui-run-XXXXXX";
    dir = mkdtemp(tmpl);
  }
  ~SharedRundir() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

const std::string& shared_rundir() {
  static SharedRundir shared;
  return shared.dir;
}

struct EngineRun {
  RunDir d;
  void* engine = nullptr;
  HWND w = 0;
  explicit EngineRun(bool display) {
    if (display) unsetenv("QEL_HEADLESS");
    else setenv("QEL_HEADLESS", "1", 1);
    d.rundir = shared_rundir();
    setenv("QEL_RUNDIR", d.rundir.c_str(), 1);
    d.write("app.pym", "[AutoStart]\nKXProgram1=screen.kx\n[GUI]\nStopIfNoTasks=1\n[PymBox]\nShowTime=1\n");
    d.compile("screen", kScreen);
    engine = d.start(host_path(), {"app.pym"});
    w = find_monitor(10000);
  }
  void key(unsigned msg, unsigned vk) { EXPECT_TRUE(PostMessage(w, msg, vk, 0)); }
};

TEST(ScreenRead, HeadlessCellsAndClockThroughTheEngineWindow) {
  EngineRun run(false);
  ASSERT_NE(run.engine, nullptr);
  ASSERT_NE(run.w, 0u);
  EXPECT_EQ(greeting(run.w), "Hello");
  EXPECT_EQ(read_cell(run.w, 3, 4), (7L << 16 | ' '));
  EXPECT_EQ(read_cell(run.w, 24, 57), (2L << 16 | 'Q'));   // the clock runs without a window
  EXPECT_EQ(read_cell(run.w, 25, 0), -1);
  EXPECT_EQ(read_cell(run.w, -1, 79), -1);
  run.key(0x0100, 0x11);   // Ctrl+Break without a window is only swallowed
  run.key(0x0100, 0x03);
  run.key(0x0101, 0x11);
  EXPECT_EQ(read_cell(run.w, 3, 5), (0x1EL << 16 | 'H'));
  EXPECT_TRUE(PostMessage(run.w, kMsgStop, 0, 0));
  EXPECT_EQ(run.d.wait(run.engine, 20000), 0) << run.d.log();
}

TEST(ScreenRead, WithADisplayCtrlBreakAsksAndYStops) {
  EngineRun run(true);
  ASSERT_NE(run.engine, nullptr);
  ASSERT_NE(run.w, 0u);
  EXPECT_EQ(greeting(run.w), "Hello");
  run.key(0x0100, 0x11);
  run.key(0x0100, 0x03);
  run.key(0x0101, 0x11);
  // 'y' counts only once the question is up; before that it is a key for the script.
  bool ended = false;
  for (int i = 0; i < 60 && !ended; ++i) {
    PostMessage(run.w, 0x0100, 'Y', 0);   // fails once the engine is gone
    ended = WaitForSingleObject(static_cast<HANDLE>(run.engine), 300) == WAIT_OBJECT_0;
  }
  EXPECT_EQ(run.d.wait(run.engine, ended ? 1000 : 1), 0) << run.d.log();
  EXPECT_NE(run.d.log().find("Stopping: Ctrl+Break"), std::string::npos) << run.d.log();
}

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Without the privilege to raise priorities the engine says so once, in the
// log that opens after the priorities were asked for, and runs on.
TEST(StartPriorities, ARefusedRaiseIsLoggedOnce) {
  rlimit nice{};
  if (getrlimit(RLIMIT_NICE, &nice) == 0 && nice.rlim_cur >= 30 && geteuid() != 0)
    GTEST_SKIP() << "this user may raise priorities";
  RunDir d;
  d.rundir = shared_rundir();
  d.write("app.pym", "[GUI]\nStopIfNoTasks=1\n[Prio]\nPrimaryThread=2\n");
  setenv("QEL_HEADLESS", "1", 1);
  std::vector<std::string> args{host_path(), "app.pym"};
  if (geteuid() == 0) args.insert(args.begin(), {"--inh-caps=-sys_nice", "--bounding-set=-sys_nice"});
  int rc = geteuid() == 0 ? d.run("setpriv", args, 20000) : d.run(host_path(), {"app.pym"}, 20000);
  EXPECT_EQ(rc, 0) << d.log();
  EXPECT_EQ(count(d.log(), "@W SetThreadPriority failed (PrimaryThread), GLE=0x5"), 1u) << d.log();
  // The normal class needs no privilege, unless the test itself runs niced:
  // then it is a raise too.
  const std::size_t classRefusals = getpriority(PRIO_PROCESS, 0) > 0 ? 1u : 0u;
  EXPECT_EQ(count(d.log(), "SetPriorityClass=FALSE"), classRefusals) << d.log();
}

// A display that is named but cannot be opened ends the engine with the
// window failure, not with Qt's abort.
TEST(ScreenRead, UnreachableDisplayEndsWithTheWindowFailure) {
  RunDir d;
  d.rundir = shared_rundir();
  d.write("app.pym", "[GUI]\nStopIfNoTasks=0\n");
  std::string qpa = std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "";
  unsetenv("QT_QPA_PLATFORM");
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("QEL_HEADLESS");
  setenv("DISPLAY", ":99", 1);
  plat::SpawnOptions opt;
  opt.workingDir = d.dir;
  opt.extraEnv = d.env();
  int err = open(d.path("stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  opt.stderrFd = err;
  void* engine = plat::Spawn({host_path(), "app.pym"}, opt);
  close(err);
  setenv("QT_QPA_PLATFORM", qpa.c_str(), 1);
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(d.wait(engine, 20000), 1);
  EXPECT_NE(d.read("stderr.txt").find("QEL Fatal Error: Cannot create QEL Box window"), std::string::npos)
      << d.read("stderr.txt");
}

}  // namespace
