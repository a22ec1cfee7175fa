// The windows an engine on the simulated trunk publishes, reached from
// another process as any local program of the user could: messages whose
// parameters are pointers are refused, and random datagrams, well formed or
// not, leave the engine running.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/monitor.h"
#include "engine_fixture.h"
#include "platform/process.h"
#include "platform/sync.h"
#include "platform/window.h"
#include "velim/dev.h"
#include "velim/simphone.h"

namespace {

using Clock = std::chrono::steady_clock;

// A task on the trunk that answers calls and says so now and then.
const char* kLine = R"(dec
  var n : 5;
enddec
program
  pymlog("trunk ", TrunkUse());
  while (1)
    n = TrunkWaitCall();
    pymlog("call ", n, " ", TrunkAnswerCall());
    sleep(2);
    TrunkDisconnect();
  endwhile
endprogram
onsignal
  restart;
endonsignal
)";

std::string build_file(const char* name) { return std::string(std::getenv("QEL_BUILD_DIR")) + "/bin/" + name; }

int pid_of(HWND w) { return static_cast<int>(w >> 32); }

// The engine host with the simulated telephone's trunk, its phone, and the
// windows the engine published.
class SimEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    d.write("win/Velim.INI", "[Profile]\nPath=Profile\n[WaveDevice]\nBackend=file\nOutputFile=" +
                                 d.path("played.wav") + "\nInputFile=" + d.path("caller.wav") + "\n");
    d.write("win/QEL.INI", "[Compatibility]\nUseShortKxNames=1\n");
    d.write("app.pym", "[AutoStart]\nKXProgram1=line.kx\n[GUI]\nStopIfNoTasks=0\n");
    d.compile("line", kLine);
    setenv("QEL_WINDIR", d.win.c_str(), 1);
    setenv("QEL_RUNDIR", d.rundir.c_str(), 1);
    setenv("QEL_SIM_DEVICES", "trunk=1", 1);
    int in[2];
    ASSERT_EQ(pipe(in), 0);
    plat::SpawnOptions opt;
    opt.workingDir = d.dir;
    opt.stdinFd = in[0];
    phoneInput_ = in[1];
    phone_ = plat::Spawn({build_file("phonesim")}, opt);
    close(in[0]);
    ASSERT_NE(phone_, nullptr);
    // The trunk looks for the phone's window once, when the engine opens it.
    bool phoneUp = false;
    for (auto until = Clock::now() + std::chrono::seconds(30); Clock::now() < until && !phoneUp; Sleep(20))
      phoneUp = FindWindow(kSimPhoneWindowClass, nullptr) != 0;
    ASSERT_TRUE(phoneUp) << "phonesim published no window";
    engine_ = static_cast<HANDLE>(d.start(build_file("sim-engine"), {"app.pym"}));
    ASSERT_NE(engine_, nullptr);
    const int pid = plat::ProcessId(engine_);
    for (auto until = Clock::now() + std::chrono::seconds(30); Clock::now() < until && !(monitor && device);
         Sleep(50)) {
      monitor = FindWindow("PYMMONITOR", "QEL Monitor");
      device = FindWindow("VUXDEVHIDDEN_ClassName", nullptr);
    }
    ASSERT_NE(monitor, 0u) << d.log();
    ASSERT_NE(device, 0u) << d.log();
    ASSERT_EQ(pid_of(monitor), pid);
    ASSERT_EQ(pid_of(device), pid);
  }

  void TearDown() override {
    if (engine_) Stop();
    if (phoneInput_ >= 0) close(phoneInput_);
    if (phone_) {
      if (WaitForSingleObject(phone_, 5000) != WAIT_OBJECT_0) plat::TerminateProcessHandle(phone_, 9);
      CloseHandle(phone_);
    }
  }

  // Stops the engine as a control program would; its exit code.
  int Stop() {
    PostMessage(monitor, kMsgStop, 0, 0);
    int code = d.wait(engine_, 20000);
    engine_ = nullptr;
    return code;
  }

  // The engine runs and its thread still answers on both windows (on a
  // loaded machine the last messages may take their time). A hang-up
  // restarts the task, whose trunk then comes with a window of its own.
  void ExpectAlive() {
    DWORD code = 0;
    ASSERT_TRUE(plat::GetExitCode(engine_, &code));
    ASSERT_EQ(code, STILL_ACTIVE) << d.log();
    device = FindWindow("VUXDEVHIDDEN_ClassName", nullptr);
    ASSERT_EQ(pid_of(device), plat::ProcessId(engine_)) << "the trunk's window";
    for (HWND w : {monitor, device}) {
      std::uintptr_t r = 1;
      EXPECT_TRUE(SendMessageTimeout(w, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &r)) << std::hex << w;
    }
  }

  RunDir d;
  HWND monitor = 0, device = 0;
  HANDLE engine_ = nullptr;

 private:
  HANDLE phone_ = nullptr;
  int phoneInput_ = -1;
};

// Parameter values that would be taken for records if the message got in.
const LPARAM kPointerLike[] = {1, 0x10, 0x7fff00001000, static_cast<LPARAM>(0xdeadbeef), -1};

TEST_F(SimEngine, PointerCarryingMessagesFromAnotherProcessAreRefused) {
  std::vector<UINT> anyWindow = {WM_CREATE, WM_COPYDATA, WM_TIMER};
  for (UINT m = kMsgSetState; m <= kTechMsgBase + 255; ++m) anyWindow.push_back(m);
  std::vector<UINT> monitorOnly = {kMsgWakeup, kMsgStartTask, kMsgLogText, kMsgSetVar, kMsgGetVar,
                                   kMsgSetVarW, kMsgGetVarW, kMsgTaskList};
  const struct {
    HWND window;
    const std::vector<UINT>* messages;
  } cases[] = {{device, &anyWindow}, {monitor, &anyWindow}, {monitor, &monitorOnly}};
  for (const auto& c : cases)
    for (UINT m : *c.messages)
      for (LPARAM v : kPointerLike) {
        PostMessage(c.window, m, static_cast<WPARAM>(v), v);
        std::uintptr_t r = 0;
        EXPECT_FALSE(SendMessageTimeout(c.window, m, static_cast<WPARAM>(v), v, SMTO_NORMAL, 2000, &r))
            << std::hex << "window " << c.window << " message " << m;
      }
  ExpectAlive();
  EXPECT_EQ(Stop(), 0);
  EXPECT_NE(d.log().find("trunk 1"), std::string::npos) << d.log();
}

// Commands that end the engine on purpose are left out of the random ones.
bool stops_the_engine(UINT m) {
  return m == kMsgStop || m == kMsgServiceStop || m == kWmQueryEndSession;
}

// One datagram of any size and content straight to the engine's endpoint.
void send_raw(int fd, const std::string& endpoint, std::mt19937_64& rng) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, endpoint.c_str(), sizeof addr.sun_path - 1);
  std::vector<unsigned char> bytes(rng() % 80);
  for (auto& b : bytes) b = static_cast<unsigned char>(rng());
  // Often the header of a real datagram, so that the fields behind it are tried.
  static const unsigned char kMagic[] = {0x44, 0x57, 0x4C, 0x51};
  if (bytes.size() >= 8 && rng() % 2) std::memcpy(bytes.data(), kMagic, 4);
  if (bytes.size() >= 8 && rng() % 2) bytes[4] = static_cast<unsigned char>(1 + rng() % 4), bytes[5] = 0;
  sendto(fd, bytes.data(), bytes.size(), MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
}

UINT random_message(std::mt19937_64& rng, UINT phoneMessage) {
  switch (rng() % 4) {
    case 0: return static_cast<UINT>(rng() % 0x1000);
    case 1: return 0x400 + static_cast<UINT>(rng() % 0x800);
    case 2: return rng() % 2 ? phoneMessage : 0xC000 + static_cast<UINT>(rng() % 0x100);
    default: return static_cast<UINT>(rng());
  }
}

WPARAM random_value(std::mt19937_64& rng) {
  switch (rng() % 3) {
    case 0: return rng() % 16;
    case 1: return rng() % 0x10000;
    default: return rng();
  }
}

// One message of a batch, for the report of a batch the engine did not survive.
std::string describe(bool post, bool toMonitor, UINT m, WPARAM wp, LPARAM lp) {
  char line[128];
  std::snprintf(line, sizeof line, "%s %s 0x%x wp=0x%llx lp=0x%llx", post ? "post" : "send",
                toMonitor ? "monitor" : "device", m, static_cast<unsigned long long>(wp),
                static_cast<unsigned long long>(lp));
  return line;
}

// Random posts and sends to every published window of the engine and raw
// datagrams to its endpoint, for QEL_FUZZ_SECONDS (the test is skipped
// without it), then the engine must still run and answer.
TEST_F(SimEngine, FuzzedDatagramsLeaveTheEngineRunning) {
  const char* seconds = std::getenv("QEL_FUZZ_SECONDS");
  if (!seconds) GTEST_SKIP() << "QEL_FUZZ_SECONDS not set";
  const UINT phoneMessage = RegisterWindowMessage(kSimPhoneMessage);
  const std::string endpoint = d.rundir + "/windows/p" + std::to_string(pid_of(monitor));
  const int raw = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(raw, 0);
  // A failure names its seed; QEL_FUZZ_SEED replays it.
  const char* seedText = std::getenv("QEL_FUZZ_SEED");
  const std::uint64_t seed = seedText ? std::strtoull(seedText, nullptr, 10) : std::random_device{}();
  std::mt19937_64 rng(seed);
  long sent = 0;
  std::vector<std::string> batch;   // what the engine was given since it last answered
  const auto until = Clock::now() + std::chrono::seconds(std::atoi(seconds));
  while (Clock::now() < until) {
    batch.clear();
    // The trunk's window of the moment: a restart of the task replaces it.
    if (HWND now = FindWindow("VUXDEVHIDDEN_ClassName", nullptr)) device = now;
    const HWND windows[] = {monitor, device};
    for (int i = 0; i < 200; ++i, ++sent) {
      if (rng() % 8 == 0) {
        batch.push_back("datagram");
        send_raw(raw, endpoint, rng);
        continue;
      }
      HWND w = windows[rng() % 2];
      UINT m = random_message(rng, phoneMessage);
      if (stops_the_engine(m)) continue;
      WPARAM wp = random_value(rng);
      LPARAM lp = static_cast<LPARAM>(random_value(rng));
      const bool post = rng() % 4 != 0;
      batch.push_back(describe(post, w == monitor, m, wp, lp));
      if (post) {
        PostMessage(w, m, wp, lp);
      } else {
        std::uintptr_t r = 0;
        SendMessageTimeout(w, m, wp, lp, SMTO_NORMAL, 200, &r);
      }
    }
    // Keeps the engine's queue short: the next batch waits for this one.
    std::uintptr_t r = 0;
    if (!SendMessageTimeout(monitor, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &r)) {
      std::string given;
      for (const auto& line : batch) given += line + "\n";
      ADD_FAILURE() << "the engine did not answer after this batch (QEL_FUZZ_SEED=" << seed << "):\n" << given << d.log();
      break;
    }
    DWORD code = 0;
    if (plat::GetExitCode(engine_, &code) && code != STILL_ACTIVE) break;
  }
  close(raw);
  std::printf("%ld datagrams, QEL_FUZZ_SEED=%llu\n", sent, static_cast<unsigned long long>(seed));
  ExpectAlive();
}

}  // namespace
