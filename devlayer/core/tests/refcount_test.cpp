// The process's reference count, the shutdown order and the system-wide mutex.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/error.h"
#include "platform/sync.h"
#include "test_support.h"
#include "velim/layer.h"

namespace {

// Exercises the process's reference count: what adding and releasing return, which steps run when
// the count falls to zero, and the mutex shared between processes. Shutdown steps take no
// arguments, so they leave their marks in this one list, which the fixture empties before each
// test. The count and the registered steps outlive a test, so a test has to balance its references
// and unregister its steps. Helper programs play the other process where one is needed.
std::vector<int>& Calls() {
  static std::vector<int> calls;
  return calls;
}

class RefCount : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { velimtest::InstallTestClient(); }
  void SetUp() override { Calls().clear(); }
};

void CountShutdown() { Calls().push_back(0); }

TEST_F(RefCount, LastReleaseShutsDownOnce) {
  ASSERT_TRUE(RegisterShutdownStep(ShutdownStep::DeviceManager, &CountShutdown));
  std::vector<long> results;
  for (int i = 0; i < 3; ++i) results.push_back(Orvel_AddRef());
  for (int i = 0; i < 3; ++i) {
    results.push_back(Orvel_RelRef());
    EXPECT_EQ(Calls().size(), i < 2 ? 0u : 1u) << "after release " << i + 1;
  }
  EXPECT_EQ(results, (std::vector<long>{1, 2, 3, 2, 1, 0}));

  // An unbalanced release reports -1 and does not shut down again; the
  // count stays usable.
  EXPECT_EQ(Orvel_RelRef(), -1);
  EXPECT_EQ(Calls().size(), 1u);
  EXPECT_EQ(Orvel_AddRef(), 1);
  EXPECT_EQ(Orvel_RelRef(), 0);
  EXPECT_EQ(Calls().size(), 2u);
  UnregisterShutdownStep(ShutdownStep::DeviceManager, &CountShutdown);
}

// Each number gives a distinct function that fits a plain ShutdownFn pointer, so the list shows
// which step ran and when.
template <int N>
void Record() {
  Calls().push_back(N);
}

TEST_F(RefCount, StepsRunInFixedOrder) {
  // Registered out of order; two share a step and keep registration order.
  const std::vector<std::pair<ShutdownStep, ShutdownFn>> steps = {
      {ShutdownStep::ProfileStore, &Record<50>}, {ShutdownStep::PromptBuilder, &Record<40>},
      {ShutdownStep::Converters, &Record<20>},   {ShutdownStep::DeviceManager, &Record<10>},
      {ShutdownStep::PromptFiles, &Record<30>},  {ShutdownStep::DeviceManager, &Record<11>},
      {ShutdownStep::Converters, &Record<20>}};
  for (auto [step, fn] : steps) ASSERT_TRUE(RegisterShutdownStep(step, fn));
  Orvel_AddRef();
  Orvel_RelRef();
  // Record<20> was registered twice for Converters but shows up once: a repeated pair is accepted
  // without a second entry.
  EXPECT_EQ(Calls(), (std::vector<int>{10, 11, 20, 30, 40, 50}));

  for (auto [step, fn] : steps) UnregisterShutdownStep(step, fn);
  Calls().clear();
  Orvel_AddRef();
  Orvel_RelRef();
  EXPECT_TRUE(Calls().empty());
}

std::atomic<bool> g_shutdownStarted{false};
std::atomic<bool> g_shutdownDone{false};

void SlowShutdown() {
  g_shutdownStarted = true;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  g_shutdownDone = true;
}

TEST_F(RefCount, AddRefWaitsForRunningShutdown) {
  RegisterShutdownStep(ShutdownStep::ProfileStore, &SlowShutdown);
  Orvel_AddRef();
  bool doneWhenAdded = false;
  std::thread other([&] {
    // Without this wait the other thread could add its reference before the release; the count
    // would then go from 2 to 1 and no shutdown would run.
    if (!qeltest::WaitUntil([] { return g_shutdownStarted.load(); }, "the shutdown's start")) return;
    EXPECT_EQ(Orvel_AddRef(), 1);
    doneWhenAdded = g_shutdownDone;
  });
  // The shutdown sleeps 300 ms inside this call. The other thread's AddRef has to wait for it, so
  // it returns 1 and finds g_shutdownDone set.
  EXPECT_EQ(Orvel_RelRef(), 0);
  // doneWhenAdded is a plain bool; the join makes it safe to read here.
  other.join();
  EXPECT_TRUE(doneWhenAdded);
  UnregisterShutdownStep(ShutdownStep::ProfileStore, &SlowShutdown);
  EXPECT_EQ(Orvel_RelRef(), 0);
}

TEST_F(RefCount, TwoProcessesStayConsistent) {
  // Both helpers start before either is waited for, so their cycles can overlap. Each must still
  // end at zero with one shutdown of its own.
  auto a = velimtest::StartHelper("refcount", {"cycles", "10000"});
  auto b = velimtest::StartHelper("refcount", {"cycles", "10000"});
  for (auto* child : {&a, &b}) {
    auto r = velimtest::WaitHelper(*child);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "final=0 shutdowns=1 mismatches=0\n") << r.err;
  }
}

TEST_F(RefCount, MutexIsSystemWide) {
  HANDLE mutex = CreateMutex(nullptr, FALSE, "OrvelRelRef_Mutex");
  ASSERT_NE(mutex, nullptr);
  ASSERT_EQ(WaitForSingleObject(mutex, 5000), WAIT_OBJECT_0);
  auto child = velimtest::StartHelper("refcount", {"addref"});
  // Gives the helper time to reach Orvel_AddRef. If it has ended by then, it did not wait for the
  // mutex held here.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_FALSE(velimtest::HasEnded(child))
      << "Orvel_AddRef ran while another process held the mutex";
  ReleaseMutex(mutex);
  CloseHandle(mutex);
  auto r = velimtest::WaitHelper(child);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "count=1\n");
}

// A mutex that cannot be made (no private runtime folder) is an error the
// caller reports: the count is left alone and the process goes on.
TEST_F(RefCount, MutexThatCannotBeCreatedIsAnError) {
  // Copied into a string because the setenv below may invalidate the pointer that getenv returned.
  const std::string saved = std::getenv("QEL_RUNDIR") ? std::getenv("QEL_RUNDIR") : "";
  char tmpl[] = "/tmp/qel-refcount-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  // mkdtemp creates the folder with mode 0700. Opening it to other users makes it unfit as a
  // private folder, and creating the mutex fails.
  ASSERT_EQ(chmod(tmpl, 0755), 0);
  setenv("QEL_RUNDIR", tmpl, 1);
  ASSERT_TRUE(RegisterShutdownStep(ShutdownStep::DeviceManager, &CountShutdown));
  // A successful AddRef returns at least 1, so 0 can stand for the error.
  EXPECT_EQ(Orvel_AddRef(), 0);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(Orvel_RelRef(), -1);
  EXPECT_TRUE(Calls().empty());
  setenv("QEL_RUNDIR", saved.c_str(), 1);
  rmdir(tmpl);
  // A result of 1 shows that neither failed call moved the count.
  EXPECT_EQ(Orvel_AddRef(), 1);
  EXPECT_EQ(Orvel_RelRef(), 0);
  UnregisterShutdownStep(ShutdownStep::DeviceManager, &CountShutdown);
}

TEST_F(RefCount, AbandonedMutexCountsAsTaken) {
  auto r = velimtest::RunHelper("refcount", {"abandon"});
  ASSERT_EQ(r.out, "held\n") << r.err;
  // The helper has ended while it held the mutex. The next waiter gets WAIT_ABANDONED, which also
  // grants ownership, so both calls must finish well within the limit.
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Orvel_AddRef(), 1);
  EXPECT_EQ(Orvel_RelRef(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

}  // namespace
