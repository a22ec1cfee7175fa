// Events, mutexes, semaphores, waits, handles and shared memory in one process.
#include "platform/error.h"
#include "platform/process.h"
#include "platform/sync.h"
#include "sync_shared.h"
#include "testing/waits.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

// These tests drive the synchronisation calls within one process and check wait results, previous
// counts and error codes. The PerKind tests run twice, with unnamed and with named objects, since
// both must behave alike; the others cover names, handles, shared memory and critical sections.
// UniqueName joins the process id and a running counter, so that no test meets an object left by
// another. Handle closes what a test opened, and WaitInOtherThread supplies the second thread that
// checks of ownership need.
std::string UniqueName(const char* what) {
  static std::atomic<int> n{0};
  return std::string("synctest-") + what + "-" + std::to_string(getpid()) + "-" + std::to_string(++n);
}

// A handle closed at the end of the scope.
struct Handle {
  explicit Handle(HANDLE h = nullptr) : h(h) {}
  // A failed create leaves null here, and there is then nothing to close.
  ~Handle() {
    if (h) CloseHandle(h);
  }
  // A copy would close the same handle twice.
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  // Lets the object be passed straight to the calls under test; ownership stays here.
  operator HANDLE() const { return h; }
  HANDLE h;
};

// Mutexes belong to threads, so a wait by the test's own thread would just nest. The thread ends
// right after its wait: a mutex it took is left abandoned, which several tests use on purpose. The
// join makes the result ready to read.
DWORD WaitInOtherThread(HANDLE h, DWORD ms) {
  DWORD r = WAIT_FAILED;
  std::thread([&] { r = WaitForSingleObject(h, ms); }).join();
  return r;
}

struct Kind {
  bool named;
  const char* label;
};
const Kind kKinds[] = {{false, "unnamed"}, {true, "named"}};

class PerKind : public ::testing::TestWithParam<Kind> {
 protected:
  // Null asks for an unnamed object. Otherwise the pointer leads into name_ and holds until the
  // next call, so a test that needs two names at once must copy the first.
  const char* Name(const char* what) {
    if (!GetParam().named) return nullptr;
    name_ = UniqueName(what);
    return name_.c_str();
  }
  std::string name_;
};

std::string KindName(const ::testing::TestParamInfo<Kind>& i) { return i.param.label; }

TEST_P(PerKind, EventResetModes) {
  // The two results are those of two waits in a row on the fresh event. With auto-reset and
  // initially set, the first wait uses up the signal and the second times out.
  struct Case {
    bool manual, initial;
    DWORD first, second;
  };
  const Case cases[] = {
      {true, true, WAIT_OBJECT_0, WAIT_OBJECT_0},
      {false, true, WAIT_OBJECT_0, WAIT_TIMEOUT},
      {true, false, WAIT_TIMEOUT, WAIT_TIMEOUT},
      {false, false, WAIT_TIMEOUT, WAIT_TIMEOUT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "manual=" << c.manual << " initial=" << c.initial);
    Handle ev(CreateEvent(nullptr, c.manual, c.initial, Name("event")));
    ASSERT_TRUE(ev.h);
    EXPECT_EQ(WaitForSingleObject(ev, 0), c.first);
    EXPECT_EQ(WaitForSingleObject(ev, 10), c.second);
    ASSERT_TRUE(SetEvent(ev));
    // Sets do not add up: after two of them an auto-reset event still lets just one wait through.
    ASSERT_TRUE(SetEvent(ev));
    EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(ev, 0), c.manual ? WAIT_OBJECT_0 : WAIT_TIMEOUT);
    ASSERT_TRUE(ResetEvent(ev));
    EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT);
  }
}

TEST_P(PerKind, SetEventWakesBlockedWaiter) {
  Handle ev(CreateEvent(nullptr, FALSE, FALSE, Name("wake")));
  auto woke = std::async(std::launch::async, [&] { return WaitForSingleObject(ev, INFINITE); });
  // Gives the waiter time to block. If it is late, the event stays set until its wait takes it, so
  // the result is the same.
  Sleep(20);
  SetEvent(ev);
  // The future of std::async waits for its thread when destroyed, so leaving the test with a stuck
  // waiter would hang.
  if (!qeltest::WaitReady(woke, "the blocked waiter's wake")) qeltest::EndTestProgram("a waiter never woken");
  EXPECT_EQ(woke.get(), DWORD(WAIT_OBJECT_0));
  EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT);
}

TEST_P(PerKind, MutexRecursionCountsReleases) {
  Handle m(CreateMutex(nullptr, FALSE, Name("mutex")));
  ASSERT_TRUE(m.h);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
  BOOL released = TRUE;
  // The calling thread does not own the mutex, so its release must fail and leave the three holds
  // untouched.
  std::thread([&] { released = ReleaseMutex(m); }).join();
  EXPECT_FALSE(released);
  // Three holds were taken, so after one and two releases another thread must still be kept out.
  // The third release frees the mutex and a fourth has nothing to give back.
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(ReleaseMutex(m));
    EXPECT_EQ(WaitInOtherThread(m, 0), WAIT_TIMEOUT) << "after release " << i + 1;
  }
  ASSERT_TRUE(ReleaseMutex(m));
  EXPECT_FALSE(ReleaseMutex(m));
  EXPECT_EQ(GetLastError(), 288u);
}

TEST_P(PerKind, MutexLeftByEndedThreadIsAbandoned) {
  Handle m(CreateMutex(nullptr, FALSE, Name("abandon")));
  // The thread takes the mutex and ends without releasing it.
  EXPECT_EQ(WaitInOtherThread(m, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(m, 1000), WAIT_ABANDONED);
  // The first wait already reported the abandonment and took ownership; this one nests, so two
  // releases are due.
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_FALSE(ReleaseMutex(m));
  // A full release clears the abandoned state, so the next taker gets a plain success. That thread
  // then ends as owner, and the mutex is abandoned anew.
  EXPECT_EQ(WaitInOtherThread(m, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_ABANDONED);
  EXPECT_TRUE(ReleaseMutex(m));
}

TEST_P(PerKind, MutexInitialOwner) {
  // Initial ownership counts as one hold of the creating thread, so a single release frees it.
  Handle m(CreateMutex(nullptr, TRUE, Name("owner")));
  EXPECT_EQ(WaitInOtherThread(m, 10), WAIT_TIMEOUT);
  ASSERT_TRUE(ReleaseMutex(m));
  EXPECT_EQ(WaitInOtherThread(m, 0), WAIT_OBJECT_0);
}

// The owner thread's robust list runs through the mutex: closing the last
// handle while another thread owns it ends the name but keeps the memory.
TEST_P(PerKind, LastCloseWhileAnotherThreadOwns) {
  const char* name = Name("closed");
  HANDLE m = CreateMutex(nullptr, FALSE, name);
  Handle owned(CreateEvent(nullptr, TRUE, FALSE, nullptr)), closed(CreateEvent(nullptr, TRUE, FALSE, nullptr));
  std::thread owner([&] {
    WaitForSingleObject(m, 0);
    SetEvent(owned);
    // Keeps the owner alive and holding the mutex while the main thread closes the last handle.
    WaitForSingleObject(closed, INFINITE);
    Handle other(CreateMutex(nullptr, FALSE, nullptr));   // links beside the first one
    EXPECT_EQ(WaitForSingleObject(other, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(other));
  });
  EXPECT_EQ(WaitForSingleObject(owned, DWORD(qeltest::kWaitBound.count())), WAIT_OBJECT_0) << "the owner's start";
  // This is the only handle, so the object's name must go although the mutex is still owned.
  EXPECT_TRUE(CloseHandle(m));
  if (name) {
    EXPECT_EQ(OpenMutex(MUTEX_ALL_ACCESS, FALSE, name), nullptr);
    Handle fresh(CreateMutex(nullptr, FALSE, name));
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS) << "a new object under the old name";
    // The new mutex is free while the old one is still held, so the two share no state.
    EXPECT_EQ(WaitForSingleObject(fresh, 0), WAIT_OBJECT_0);
    ReleaseMutex(fresh);
  }
  // The owner now works with a second mutex and then ends, still owning the closed one. Both must
  // get by without touching freed memory.
  SetEvent(closed);
  owner.join();
}

TEST(NamedObjects, OwnershipOutlivesClosingAnotherHandle) {
  std::string name = UniqueName("twohandles");
  Handle a(CreateMutex(nullptr, FALSE, name.c_str()));
  HANDLE b = OpenMutex(MUTEX_ALL_ACCESS, FALSE, name.c_str());
  ASSERT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0);
  // Both handles lead to one mutex, so this is a second hold by the same thread and not a
  // deadlock.
  ASSERT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);
  // Closing a handle gives back no hold: two releases through the other handle are still needed.
  CloseHandle(b);
  EXPECT_EQ(WaitInOtherThread(a, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(ReleaseMutex(a));
  EXPECT_TRUE(ReleaseMutex(a));
  EXPECT_EQ(WaitInOtherThread(a, 0), WAIT_OBJECT_0);
}

TEST_P(PerKind, SemaphoreCountsAndMaximum) {
  Handle s(CreateSemaphore(nullptr, 1, 3, Name("sem")));
  ASSERT_TRUE(s.h);
  LONG prev = -1;
  ASSERT_TRUE(ReleaseSemaphore(s, 2, &prev));
  EXPECT_EQ(prev, 1);
  // The count is 1 + 2 = 3, the maximum, so one more is refused. The three takes that follow show
  // the count was left at 3.
  EXPECT_FALSE(ReleaseSemaphore(s, 1, &prev));
  EXPECT_EQ(GetLastError(), 298u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(s, 10), WAIT_TIMEOUT);
  auto woke = std::async(std::launch::async, [&] { return WaitForSingleObject(s, INFINITE); });
  Sleep(20);
  EXPECT_TRUE(ReleaseSemaphore(s, 1, &prev));
  if (!qeltest::WaitReady(woke, "the blocked waiter's wake")) qeltest::EndTestProgram("a waiter never woken");
  EXPECT_EQ(woke.get(), DWORD(WAIT_OBJECT_0));
  // The count was used up before the release, so the previous value is 0.
  EXPECT_EQ(prev, 0);
}

TEST_P(PerKind, WaitAnyGivesFirstSignalled) {
  Handle a(CreateEvent(nullptr, FALSE, FALSE, Name("anyA")));
  Handle b(CreateEvent(nullptr, FALSE, FALSE, Name("anyB")));
  // Manual-reset and unnamed in both runs, so the named run waits on a mix of named and unnamed
  // objects.
  Handle c(CreateEvent(nullptr, TRUE, FALSE, nullptr));
  HANDLE hs[] = {a, b, c};
  EXPECT_EQ(WaitForMultipleObjects(3, hs, FALSE, 20), WAIT_TIMEOUT);
  SetEvent(b);
  SetEvent(c);
  // With b and c both set, the lower index wins. That wait uses up b, so the next one reports c at
  // index 2.
  EXPECT_EQ(WaitForMultipleObjects(3, hs, FALSE, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForMultipleObjects(3, hs, FALSE, 0), WAIT_OBJECT_0 + 2);
  // A manual-reset event stays set, and the wait below would return at once for c instead of
  // blocking for a.
  ResetEvent(c);
  DWORD r = WAIT_FAILED;
  std::thread waiter([&] { r = WaitForMultipleObjects(3, hs, FALSE, 10000); });
  Sleep(20);
  SetEvent(a);
  waiter.join();
  EXPECT_EQ(r, WAIT_OBJECT_0);
}

TEST_P(PerKind, WaitAllTakesAllOrNone) {
  Handle a(CreateEvent(nullptr, FALSE, TRUE, Name("allA")));
  Handle s(CreateSemaphore(nullptr, 1, 5, Name("allS")));
  Handle b(CreateEvent(nullptr, FALSE, FALSE, Name("allB")));
  HANDLE hs[] = {a, s, b};
  // The event a is set and the semaphore has one count, but b is unset, so the wait for all times
  // out.
  EXPECT_EQ(WaitForMultipleObjects(3, hs, TRUE, 20), WAIT_TIMEOUT);
  // Nothing was consumed by the failed wait.
  HANDLE firstTwo[] = {a, s};
  EXPECT_EQ(WaitForMultipleObjects(2, firstTwo, TRUE, 0), WAIT_OBJECT_0);
  // The wait for two used up both signals; they are restored so that b alone is lacking again.
  SetEvent(a);
  ReleaseSemaphore(s, 1, nullptr);
  DWORD r = WAIT_FAILED;
  std::thread waiter([&] { r = WaitForMultipleObjects(3, hs, TRUE, 10000); });
  Sleep(20);
  SetEvent(b);
  waiter.join();
  EXPECT_EQ(r, WAIT_OBJECT_0);
  // The wait that succeeded took the event's signal and the semaphore's count together.
  EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
}

TEST_P(PerKind, WaitReportsAbandonedIndex) {
  Handle ev(CreateEvent(nullptr, TRUE, FALSE, nullptr));
  Handle m(CreateMutex(nullptr, FALSE, Name("abidx")));
  // Leaves the mutex abandoned, as the thread ends while owning it.
  WaitInOtherThread(m, 0);
  HANDLE hs[] = {ev, m};
  // The index is added to the abandoned code just as to the normal one: the mutex stands at 1.
  EXPECT_EQ(WaitForMultipleObjects(2, hs, FALSE, 1000), WAIT_ABANDONED_0 + 1);
  ReleaseMutex(m);
}

// The label becomes the end of the test's name, so a failure shows which kind it was.
INSTANTIATE_TEST_SUITE_P(Sync, PerKind, ::testing::ValuesIn(kKinds), KindName);

TEST(NamedObjects, SecondCreateOpensTheSameObject) {
  std::string name = UniqueName("same");
  Handle a(CreateEvent(nullptr, TRUE, FALSE, name.c_str()));
  // Success must be reported explicitly, since the last error is how a caller tells a new object
  // from an existing one.
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  // Asks for auto-reset, but the object exists and keeps its manual reset. Were it otherwise, the
  // wait on b would use up the signal and the one on c would time out.
  Handle b(CreateEvent(nullptr, FALSE, FALSE, name.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  Handle c(OpenEvent(EVENT_ALL_ACCESS, FALSE, name.c_str()));
  ASSERT_TRUE(c.h);
  SetEvent(a);
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(c, 0), WAIT_OBJECT_0) << "manual reset comes from the creator";
}

TEST(NamedObjects, NameOfAnotherTypeIsRefused) {
  std::string name = UniqueName("typed");
  Handle ev(CreateEvent(nullptr, TRUE, FALSE, name.c_str()));
  // Events, mutexes and semaphores share one set of names, so a name in use by an event cannot
  // become a mutex.
  EXPECT_EQ(CreateMutex(nullptr, FALSE, name.c_str()), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(OpenSemaphore(SEMAPHORE_ALL_ACCESS, FALSE, name.c_str()), nullptr);
}

TEST(NamedObjects, LastCloseRemovesTheName) {
  std::string name = UniqueName("gone");
  EXPECT_EQ(OpenMutex(MUTEX_ALL_ACCESS, FALSE, name.c_str()), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  HANDLE m = CreateMutex(nullptr, FALSE, name.c_str());
  HANDLE again = OpenMutex(MUTEX_ALL_ACCESS, FALSE, name.c_str());
  ASSERT_TRUE(again);
  CloseHandle(m);
  // One handle is still open, so the name must still be found after the first is closed.
  Handle still(OpenMutex(MUTEX_ALL_ACCESS, FALSE, name.c_str()));
  EXPECT_TRUE(still.h);
  CloseHandle(again);
  CloseHandle(still.h);
  // Closed by hand above, so the destructor must not close it again.
  still.h = nullptr;
  EXPECT_EQ(OpenMutex(MUTEX_ALL_ACCESS, FALSE, name.c_str()), nullptr);
}

TEST(NamedObjects, NamesWithSlashesAndPrefixes) {
  std::string name = "Local\\" + UniqueName("a/b");
  Handle a(CreateSemaphore(nullptr, 0, 1, name.c_str()));
  ASSERT_TRUE(a.h);
  // Cuts off the six characters of the prefix. Both spellings must reach the same object, and the
  // slash inside the name must not be taken for a folder.
  Handle b(OpenSemaphore(SEMAPHORE_ALL_ACCESS, FALSE, name.substr(6).c_str()));
  ASSERT_TRUE(b.h);
  ReleaseSemaphore(a, 1, nullptr);
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);
}

// Names in the system-wide shared-memory folder can be taken first by any
// local user: the objects live in the private runtime folder instead.
TEST(NamedObjects, NothingIsPlacedInTheSystemSharedMemoryFolder) {
  const std::string name = UniqueName("private");
  auto placed = [&name] {
    std::vector<std::string> found;
    std::error_code ec;
    // With the error code given, a folder that cannot be opened yields an empty listing instead of
    // an exception.
    for (const auto& e : std::filesystem::directory_iterator("/dev/shm", ec))
      if (e.path().filename().string().find(name) != std::string::npos) found.push_back(e.path().filename());
    return found;
  };
  Handle m(CreateMutex(nullptr, FALSE, (name + "m").c_str()));
  Handle e(CreateEvent(nullptr, TRUE, FALSE, (name + "e").c_str()));
  Handle s(CreateSemaphore(nullptr, 0, 3, (name + "s").c_str()));
  ASSERT_TRUE(m.h && e.h && s.h);
  void* mem = MapSharedMemory((name + "mem").c_str(), 4096, nullptr);
  ASSERT_TRUE(mem);
  // Checked while all four objects are alive, as their names would be gone after the last close.
  EXPECT_EQ(placed(), std::vector<std::string>{});
  UnmapSharedMemory(mem, 4096);
}

// A segment of that name that others could open, or that another user made,
// is refused rather than shared.
TEST(NamedObjects, SegmentNotPrivateToUsIsRefused) {
  std::string name = UniqueName("squat");
  // The path at which an object of this name would live, so the test can put its own file there
  // first.
  std::string path = plat::SharedName("", name.c_str());
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  // The mode given to open is narrowed by the umask; fchmod sets it exactly, so others really may
  // open the file.
  ASSERT_EQ(fchmod(fd, 0666), 0);
  EXPECT_EQ(CreateEvent(nullptr, TRUE, FALSE, name.c_str()), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  if (geteuid() == 0) {
    // Private mode again, so that the foreign owner is the sole reason left for refusal.
    ASSERT_EQ(fchmod(fd, 0600), 0);
    ASSERT_EQ(fchown(fd, 12345, 12345), 0);
    EXPECT_EQ(CreateMutex(nullptr, FALSE, name.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  }
  close(fd);
  unlink(path.c_str());
  // Comes last, so the check of the mode has run and the file is removed before the test counts as
  // skipped.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a segment to another user";
}

TEST(Handles, InvalidAndClosedHandles) {
  HANDLE ev = CreateEvent(nullptr, TRUE, TRUE, nullptr);
  HANDLE dup = DuplicateHandle(ev);
  ASSERT_TRUE(CloseHandle(ev));
  EXPECT_EQ(WaitForSingleObject(dup, 0), WAIT_OBJECT_0) << "duplicate keeps the object";
  ASSERT_TRUE(CloseHandle(dup));
  // The last handle is gone, so its value must be recognised as closed and not acted on.
  EXPECT_FALSE(CloseHandle(dup));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(WaitForSingleObject(dup, 0), WAIT_FAILED);
  EXPECT_FALSE(SetEvent(nullptr));
  EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
  Handle sem(CreateSemaphore(nullptr, 0, 1, nullptr));
  EXPECT_FALSE(SetEvent(sem)) << "not an event";
  EXPECT_FALSE(ReleaseMutex(sem));
  // An initial count above the maximum is refused.
  EXPECT_EQ(CreateSemaphore(nullptr, 2, 1, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(Handles, WaitMultipleRefusesBadArguments) {
  Handle a(CreateEvent(nullptr, TRUE, TRUE, nullptr));
  HANDLE twice[] = {a, a};
  // The same object twice in one wait for all is refused, even though it is set.
  EXPECT_EQ(WaitForMultipleObjects(2, twice, TRUE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(WaitForMultipleObjects(0, twice, FALSE, 0), WAIT_FAILED);
  HANDLE bad[] = {a, nullptr};
  EXPECT_EQ(WaitForMultipleObjects(2, bad, FALSE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(Handles, PollableDescriptorFollowsTheObject) {
  Handle ev(CreateEvent(nullptr, FALSE, FALSE, nullptr));
  // An unnamed object offers a descriptor that is readable while the object is signalled, so it
  // can join a poll loop.
  int fd = plat::KernelObjectFd(ev);
  ASSERT_GE(fd, 0);
  pollfd p{fd, POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 0), 0);
  SetEvent(ev);
  EXPECT_EQ(poll(&p, 1, 0), 1);
  // Polling only looks; TryAcquire takes the signal. The second try therefore times out on this
  // auto-reset event.
  EXPECT_EQ(plat::TryAcquire(ev), WAIT_OBJECT_0);
  EXPECT_EQ(plat::TryAcquire(ev), WAIT_TIMEOUT);
  Handle named(CreateEvent(nullptr, FALSE, TRUE, UniqueName("fd").c_str()));
  // Named objects have no descriptor to poll, but TryAcquire works on them all the same.
  EXPECT_EQ(plat::KernelObjectFd(named), -1);
  EXPECT_EQ(plat::TryAcquire(named), WAIT_OBJECT_0);
  EXPECT_EQ(plat::KernelObjectFd(nullptr), -1);
  EXPECT_EQ(plat::TryAcquire(nullptr), WAIT_FAILED);
}

TEST(SharedMemory, SameNameSameBytesUntilLastUnmap) {
  std::string name = UniqueName("mem");
  bool created = false;
  auto* a = static_cast<char*>(MapSharedMemory(name.c_str(), 8192, &created));
  ASSERT_TRUE(a);
  EXPECT_TRUE(created);
  EXPECT_EQ(a[0], 0);
  // Offset 5000 lies beyond the first 4096 bytes, so more than the first page must be shared.
  std::strcpy(a + 5000, "shared");
  auto* b = static_cast<char*>(MapSharedMemory(name.c_str(), 8192, &created));
  ASSERT_TRUE(b);
  EXPECT_FALSE(created);
  EXPECT_STREQ(b + 5000, "shared");
  UnmapSharedMemory(a, 8192);
  UnmapSharedMemory(b, 8192);
  // The last unmap ended the old memory, so the name yields a new segment, zeroed again.
  auto* c = static_cast<char*>(MapSharedMemory(name.c_str(), 8192, &created));
  EXPECT_TRUE(created);
  EXPECT_EQ(c[5000], 0);
  UnmapSharedMemory(c, 8192);
}

TEST(CriticalSection, ExcludesOtherThreadsAndNests) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  long plain = 0;
  volatile LONG counted = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 5000; ++i) {
        EnterCriticalSection(&cs);
        // The owner may enter again and must leave as often as it entered. The plain counter shows
        // the exclusion: four threads of 5000 rounds must give exactly 20000.
        EnterCriticalSection(&cs);
        ++plain;
        LeaveCriticalSection(&cs);
        LeaveCriticalSection(&cs);
        // Outside the lock on purpose: this counter relies on the atomic increment alone.
        InterlockedIncrement(&counted);
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(plain, 20000);
  EXPECT_EQ(counted, 20000);
  // Decrement returns the new value, while exchange returns the one it replaced, hence 19999 both
  // times.
  EXPECT_EQ(InterlockedDecrement(&counted), 19999);
  EXPECT_EQ(InterlockedExchange(&counted, 7), 19999);
  EXPECT_EQ(counted, 7);
  EnterCriticalSection(&cs);
  BOOL other = TRUE;
  // Must be another thread, as the owner's own try would succeed by nesting.
  std::thread([&] { other = TryEnterCriticalSection(&cs); }).join();
  EXPECT_FALSE(other);
  LeaveCriticalSection(&cs);
  DeleteCriticalSection(&cs);
}

}  // namespace
