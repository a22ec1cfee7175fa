// Named mutexes, semaphores, events and shared memory between two processes.
#include "platform/error.h"
#include "platform/process.h"
#include "platform/sync.h"
#include "testing/spawned.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>

namespace {

// Each test pairs this process with a helper process that reaches the same kernel objects by name,
// and checks what one side sees of the other's actions. The test creates the object, then hands
// its name to the peer as an argument. StartPeer leaves the peer running, for tests that act while
// it lives; RunPeer waits for its end, so its exit code becomes the result to check. A peer that
// finds no object under the name ends with code 3.
class CrossProcess : public ::testing::Test {
 protected:
  // The process id keeps two runs at once apart, and the test's name keeps tests of one run apart.
  std::string Name(const char* what) {
    return std::string("syncproc-") + what + "-" + std::to_string(getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }
  // The peer, ended with the test if it still runs.
  static qeltest::Spawned StartPeer(std::vector<std::string> args) {
    // The variable must be set before the tests run. The arguments are a copy, so the caller's
    // list stays as it was.
    args.insert(args.begin(), std::string(getenv("QEL_TEST_HELPERS")) + "/plat_helper_syncpeer");
    return qeltest::Spawned(plat::Spawn(args));
  }
  // Runs the peer to its end and gives its exit code.
  static DWORD RunPeer(const std::vector<std::string>& args) {
    return StartPeer(args).ExitCode("the end of the peer " + args.front(), std::chrono::seconds(30));
  }
};

TEST_F(CrossProcess, KilledOwnerAbandonsMutexToBlockedWaiter) {
  std::string mutexName = Name("mutex"), readyName = Name("ready");
  HANDLE m = CreateMutex(nullptr, FALSE, mutexName.c_str());
  HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, readyName.c_str());
  qeltest::Spawned peer = StartPeer({"hold-mutex", mutexName, readyName});
  ASSERT_TRUE(peer.started());
  // Without this wait the next one could take the mutex before the peer does.
  ASSERT_EQ(WaitForSingleObject(ready, 30000), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_TIMEOUT);
  EXPECT_FALSE(ReleaseMutex(m)) << "not ours to release";

  DWORD seen = WAIT_FAILED;
  std::thread waiter([&] { seen = WaitForSingleObject(m, 60000); });
  EXPECT_TRUE(plat::TerminateProcessHandle(peer.get(), 9));
  EXPECT_EQ(WaitForSingleObject(peer.get(), 30000), WAIT_OBJECT_0);
  waiter.join();
  EXPECT_EQ(seen, WAIT_ABANDONED);
  peer.End();

  // The waiter's thread ended owning it; this thread sees it abandoned again.
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_ABANDONED);
  // Abandonment is reported once; this second wait is a plain nested hold. Two holds need two
  // releases, and the third is refused.
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_FALSE(ReleaseMutex(m));
  CloseHandle(ready);
  CloseHandle(m);
}

TEST_F(CrossProcess, SemaphoreReleasedByPeer) {
  std::string name = Name("sem");
  HANDLE s = CreateSemaphore(nullptr, 0, 4, name.c_str());
  EXPECT_EQ(RunPeer({"release-sem", name, "3"}), 0u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(s, 10), WAIT_TIMEOUT);
  // The count is 0 again after three takes, and 5 is above the maximum of 4. The release is
  // refused whole, which the previous count of 0 below confirms.
  EXPECT_EQ(RunPeer({"release-sem", name, "5"}), 2u) << "past the maximum";
  LONG prev = -1;
  EXPECT_TRUE(ReleaseSemaphore(s, 1, &prev));
  EXPECT_EQ(prev, 0);
  CloseHandle(s);
}

TEST_F(CrossProcess, EventsBothWays) {
  std::string name = Name("event");
  HANDLE ev = CreateEvent(nullptr, TRUE, FALSE, name.c_str());
  EXPECT_EQ(RunPeer({"wait-event", name, "50"}), 1u);
  qeltest::Spawned peer = StartPeer({"wait-event", name, "30000"});
  ASSERT_TRUE(peer.started());
  // The event is manual-reset, so it does not matter whether the peer is already waiting or gets
  // there later.
  SetEvent(ev);
  EXPECT_EQ(peer.ExitCode("the peer's end at the event", std::chrono::seconds(30)), 0u);

  // Unset again, so that the wait below can succeed only through the peer's own set.
  ResetEvent(ev);
  EXPECT_EQ(RunPeer({"set-event", name}), 0u);
  EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_OBJECT_0);
  CloseHandle(ev);
  EXPECT_EQ(RunPeer({"set-event", name}), 3u) << "gone with its last handle";
}

TEST_F(CrossProcess, SharedMemoryWrittenByPeer) {
  std::string name = Name("mem");
  auto* p = static_cast<char*>(MapSharedMemory(name.c_str(), 4096, nullptr));
  ASSERT_TRUE(p);
  EXPECT_EQ(RunPeer({"map-write", name, "hello from the peer"}), 0u);
  EXPECT_STREQ(p, "hello from the peer");
  UnmapSharedMemory(p, 4096);
}

TEST_F(CrossProcess, WaitAnyOverProcessAndNamedEvent) {
  std::string name = Name("any");
  HANDLE ev = CreateEvent(nullptr, TRUE, FALSE, name.c_str());
  // Nobody created this name, so the peer ends by itself with code 3, and its process handle
  // becomes signalled.
  qeltest::Spawned peer = StartPeer({"wait-event", Name("absent"), "0"});
  ASSERT_TRUE(peer.started());
  HANDLE hs[] = {ev, peer.get()};
  EXPECT_EQ(WaitForMultipleObjects(2, hs, FALSE, 30000), WAIT_OBJECT_0 + 1);
  DWORD code = 0;
  plat::GetExitCode(peer.get(), &code);
  EXPECT_EQ(code, 3u);
  // The ended process stays signalled, but waiting for all needs the event too.
  EXPECT_EQ(WaitForMultipleObjects(2, hs, TRUE, 10), WAIT_TIMEOUT);
  SetEvent(ev);
  EXPECT_EQ(WaitForMultipleObjects(2, hs, TRUE, 0), WAIT_OBJECT_0);
  peer.End();
  CloseHandle(ev);
}

}  // namespace
