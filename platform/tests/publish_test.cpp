// Windows published to other processes: finding them, posting and sending
// plain values both ways, refusing pointer-carrying messages, and peers that
// end.
#include "window_support.h"

#include "platform/error.h"
#include "platform/sync.h"
#include "testing/waits.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

extern char** environ;

namespace {

using namespace std::chrono_literals;

// Starts the peer helper and waits for its "ready"; ends it with the test.
class Peer {
 public:
  Peer(const std::string& cls, const std::string& title) {
    const char* dir = std::getenv("QEL_TEST_HELPERS");
    const std::string exe = std::string(dir ? dir : ".") + "/plat_helper_window_peer";
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    const char* argv[] = {exe.c_str(), cls.c_str(), title.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, exe.c_str(), &fa, nullptr, const_cast<char**>(argv), environ) == 0)
      child_ = qeltest::Child(pid);
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    ready_ = child_.started() && qeltest::Bounded(
                                     [fd = fds[0]] {
                                       char buf[6] = {};
                                       return read(fd, buf, 5) == 5 && std::string(buf) == "ready";
                                     },
                                     "the peer's \"ready\"", [&] { child_.Kill(); });
    close(fds[0]);
  }
  bool Ready() const { return ready_; }
  pid_t Pid() const { return child_.pid(); }
  // Its wait status once it has ended by itself; -1 when it had to be ended.
  int Wait() { return child_.Wait("the peer's end").value_or(-1); }

 private:
  qeltest::Child child_;
  bool ready_ = false;
};

class Published : public ::testing::Test {
 protected:
  void SetUp() override {
    mine_ = test::MakeWindow(&handler_, "test side");
    ASSERT_TRUE(plat::PublishWindow(mine_));
  }
  void TearDown() override { DestroyWindow(mine_); }
  // One runtime directory for the whole program: the endpoint lives there.
  static const test::TempRunDir& RunDir() {
    static const test::TempRunDir dir;
    return dir;
  }
  static void SetUpTestSuite() { RunDir(); }
  test::Handler handler_ = [](HWND, UINT m, WPARAM w, LPARAM) -> LRESULT {
    return m == WM_USER + 5 ? LRESULT(w * 10) : 0;
  };
  HWND mine_ = 0;
};

TEST_F(Published, FoundByClassAndTitleAndAnswersSends) {
  Peer peer("QelPeerClass", "Peer One");
  ASSERT_TRUE(peer.Ready());
  const HWND h = FindWindow("QelPeerClass", nullptr);
  ASSERT_NE(h, 0u);
  EXPECT_FALSE(IsWindow(h));   // not a window of this process
  EXPECT_EQ(FindWindow(nullptr, "peer one"), h);
  EXPECT_EQ(FindWindow("QelPeerClass", "Peer Two"), 0u);
  EXPECT_EQ(SendMessage(h, WM_USER + 1, 21, 0), 42);
  std::uintptr_t r = 0;
  EXPECT_TRUE(SendMessageTimeout(h, WM_USER + 1, 5, 0, SMTO_NORMAL, 5000, &r));
  EXPECT_EQ(r, 10u);
}

TEST_F(Published, PostsGoBothWays) {
  Peer peer("QelPeerPost", "p");
  ASSERT_TRUE(peer.Ready());
  const HWND h = FindWindow("QelPeerPost", nullptr);
  ASSERT_TRUE(PostMessage(h, WM_USER + 2, 7, LPARAM(mine_)));
  ASSERT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 10000, QS_POSTMESSAGE), WAIT_OBJECT_0);
  MSG m;
  ASSERT_EQ(GetMessage(&m, mine_, 0, 0), TRUE);
  EXPECT_EQ(m.message, WM_USER + 3);
  EXPECT_EQ(m.wParam, 7u);
}

TEST_F(Published, HandlerSendingBackToTheWaitingProcess) {
  Peer peer("QelPeerBack", "b");
  ASSERT_TRUE(peer.Ready());
  const HWND h = FindWindow("QelPeerBack", nullptr);
  for (WPARAM i = 1; i <= 20; ++i) EXPECT_EQ(SendMessage(h, WM_USER + 4, i, LPARAM(mine_)), LRESULT(i * 10 + 1));
}

TEST_F(Published, PointerCarryingMessagesAreRefused) {
  Peer peer("QelPeerPtr", "x");
  ASSERT_TRUE(peer.Ready());
  const HWND h = FindWindow("QelPeerPtr", nullptr);
  std::uintptr_t r = 0;
  EXPECT_FALSE(SendMessageTimeout(h, WM_USER + 50, 0, 0, SMTO_NORMAL, 5000, &r));   // marked on the window
  EXPECT_FALSE(SendMessageTimeout(h, WM_USER + 65, 0, 0, SMTO_NORMAL, 5000, &r));   // marked for the process
  for (UINT msg : {WM_COPYDATA, WM_CREATE, WM_TIMER}) {
    EXPECT_EQ(SendMessage(h, msg, 0, 0), 0) << msg;
    EXPECT_FALSE(PostMessage(h, msg, 0, 0)) << msg;
  }
  // Nor can another process end the window or its loop.
  for (UINT msg : {WM_DESTROY, WM_CLOSE, WM_QUIT}) {
    EXPECT_FALSE(SendMessageTimeout(h, msg, 0, 0, SMTO_NORMAL, 5000, &r)) << msg;
    PostMessage(h, msg, 0, 0);
  }
  EXPECT_EQ(SendMessage(h, WM_USER + 1, 1, 0), 2);   // still answering plain messages
}

TEST_F(Published, EndpointIsPrivateToTheUser) {
  struct stat st{};
  ASSERT_EQ(stat((RunDir().Path() + "/windows/p" + std::to_string(getpid())).c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(Published, PeerThatEndsIsNoLongerFoundOrReachable) {
  HWND h = 0;
  {
    Peer peer("QelPeerEnds", "e");
    ASSERT_TRUE(peer.Ready());
    h = FindWindow("QelPeerEnds", nullptr);
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(PostMessage(h, WM_USER + 9, 0, 0));   // quits
    EXPECT_EQ(peer.Wait(), 0);
  }
  EXPECT_EQ(FindWindow("QelPeerEnds", nullptr), 0u);
  EXPECT_EQ(SendMessage(h, WM_USER + 1, 1, 0), 0);
}

// A process's windows end with it, killed included: no cleanup of its own
// ran, and it is not reaped yet.
TEST_F(Published, WindowsOfAKilledPeerAreGoneBeforeItIsReaped) {
  Peer peer("QelPeerKilled", "k");
  ASSERT_TRUE(peer.Ready());
  const HWND h = FindWindow("QelPeerKilled", nullptr);
  ASSERT_NE(h, 0u);
  ASSERT_EQ(kill(peer.Pid(), SIGKILL), 0);
  siginfo_t info{};
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (waitid(P_PID, id_t(peer.Pid()), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0 &&
         std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(1ms);
  ASSERT_EQ(info.si_pid, peer.Pid()) << "the killed peer's end";
  EXPECT_EQ(FindWindow("QelPeerKilled", nullptr), 0u);
  EXPECT_FALSE(PostMessage(h, WM_USER + 1, 1, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

// A publication left by an ended process whose id a live process without
// windows here now has is not found.
TEST_F(Published, APublicationOfAnEndedProcessWhoseIdIsTakenIsNotFound) {
  char name[32];
  std::snprintf(name, sizeof name, "w%016llx", static_cast<unsigned long long>(HWND(getppid()) << 32 | 1));
  const std::string path = RunDir().Path() + "/windows/" + name;
  std::ofstream(path) << "QelStaleClass\nold\n";
  EXPECT_EQ(FindWindow("QelStaleClass", nullptr), 0u);
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(Published, SendFailsWhenThePeerDiesWhileHandling) {
  Peer peer("QelPeerDies", "d");
  ASSERT_TRUE(peer.Ready());
  const HWND h = FindWindow("QelPeerDies", nullptr);
  const pid_t pid = peer.Pid();
  std::thread killer([pid] {
    std::this_thread::sleep_for(200ms);
    kill(pid, SIGKILL);
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(SendMessage(h, WM_USER + 10, 20000, 0), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  killer.join();
}

}  // namespace
