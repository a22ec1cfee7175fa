// Thread handles: waiting, exit codes, suspended start, the current thread.
#include "platform/error.h"
#include "platform/process.h"
#include "platform/sync.h"
#include "testing/waits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Shared by a test and its thread, so it must outlive the thread. tid is not atomic and may be
// read only after a wait on the thread's handle has succeeded.
struct Work {
  std::atomic<bool> ran{false};
  HANDLE release = nullptr;   // the thread waits for it when set
  DWORD tid = 0;
};

DWORD Worker(void* p) {
  auto* w = static_cast<Work*>(p);
  w->tid = GetCurrentThreadId();
  w->ran = true;
  if (w->release) WaitForSingleObject(w->release, INFINITE);
  return 17;
}

TEST(Threads, HandleSignalledWithExitCodeWhenDone) {
  Work w;
  w.release = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  DWORD id = 0;
  HANDLE t = CreateThread(nullptr, 0, Worker, &w, 0, &id);
  ASSERT_TRUE(t);
  // The worker is held by the unsignalled event, so this wait can only time out, and the exit code
  // read next must be STILL_ACTIVE.
  EXPECT_EQ(WaitForSingleObject(t, 20), WAIT_TIMEOUT);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  SetEvent(w.release);
  ASSERT_EQ(WaitForSingleObject(t, 30000), WAIT_OBJECT_0);
  ASSERT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, 17u);
  EXPECT_EQ(id, w.tid);
  EXPECT_NE(id, GetCurrentThreadId());
  CloseHandle(t);
  CloseHandle(w.release);
}

TEST(Threads, SuspendedUntilResumed) {
  Work w;
  HANDLE t = CreateThread(nullptr, 256 * 1024, Worker, &w, CREATE_SUSPENDED, nullptr);
  ASSERT_TRUE(t);
  EXPECT_EQ(WaitForSingleObject(t, 30), WAIT_TIMEOUT);
  EXPECT_FALSE(w.ran);
  // ResumeThread returns the suspend count from before the call: 1 for a thread created suspended,
  // and 0 below for one that has ended.
  EXPECT_EQ(ResumeThread(t), 1u);
  ASSERT_EQ(WaitForSingleObject(t, 30000), WAIT_OBJECT_0);
  EXPECT_TRUE(w.ran);
  EXPECT_EQ(ResumeThread(t), 0u);
  CloseHandle(t);
  HANDLE ev = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  EXPECT_EQ(ResumeThread(ev), DWORD(-1)) << "not a thread";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  CloseHandle(ev);
}

TEST(Threads, HandleOfAThreadStartedElsewhere) {
  std::atomic<HANDLE> handle{nullptr};
  HANDLE go = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  // This thread was not made by CreateThread, so it has to open the handle to itself.
  std::thread other([&] {
    handle = plat::OpenCurrentThread();
    WaitForSingleObject(go, INFINITE);
  });
  const bool opened = qeltest::WaitUntil([&] { return handle.load() != nullptr; }, "the other thread's handle");
  if (opened) {
    EXPECT_EQ(WaitForSingleObject(handle, 20), WAIT_TIMEOUT);
  }
  // Release and join come before the ASSERT: leaving the test with a joinable std::thread would
  // terminate the program.
  SetEvent(go);
  other.join();
  ASSERT_TRUE(opened);
  EXPECT_EQ(WaitForSingleObject(handle, 30000), WAIT_OBJECT_0);
  // Starts at 1 so that the 0 expected below must come from the call.
  DWORD code = 1;
  ASSERT_TRUE(GetExitCodeThread(handle, &code));
  EXPECT_EQ(code, 0u);
  CloseHandle(handle);
  CloseHandle(go);
}

TEST(Threads, WaitForAllOfSeveralThreads) {
  Work works[4];
  HANDLE hs[4];
  for (int i = 0; i < 4; ++i) hs[i] = CreateThread(nullptr, 0, Worker, &works[i], 0, nullptr);
  // No release event is set, so the workers run straight through; the wait also keeps works alive
  // until all four have finished.
  EXPECT_EQ(WaitForMultipleObjects(4, hs, TRUE, 30000), WAIT_OBJECT_0);
  for (HANDLE h : hs) CloseHandle(h);
  // Without a start routine no thread is made: the result is null and the reason is in
  // GetLastError.
  EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
