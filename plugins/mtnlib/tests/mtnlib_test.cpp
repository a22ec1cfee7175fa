// The task library against a stand-in engine: calls run on the task's own
// background thread and wake the task with the worker's text; the limits
// and refusals come back as their codes.
#include "mtnlib/mtnlib.h"

#include "platform/process.h"
#include "platform/text.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// The engine's side: the running task, suspensions and the texts tasks
// were woken with.
struct FakeEngine {
  // Guards wakeups, logs and dropped, which background threads fill. current and suspended need no
  // lock, as the library reads and counts them on the thread that makes the call.
  std::mutex mu;
  std::condition_variable woke;
  int current = 0;
  int suspended = 0;
  std::vector<std::pair<int, std::u16string>> wakeups;
  std::vector<std::u16string> logs;
  // The engine's task generations; answers to an older one are dropped.
  std::array<std::atomic<unsigned>, MT_MAX_TASKS> generations{};
  std::vector<std::pair<int, std::u16string>> dropped;
};
// Shared by all tests, so each test must take every wakeup it causes; one left behind would be the
// next test's first.
FakeEngine g;

int record_wakeup(int task, const char16_t* text) {
  std::lock_guard lock(g.mu);
  g.wakeups.emplace_back(task, text);
  g.woke.notify_all();
  return 0;
}

void log_line(const char16_t* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::u16string text = plat::FormatWV(fmt, ap);
  va_end(ap);
  std::lock_guard lock(g.mu);
  g.logs.push_back(text);
}

// The values follow MtEngine's member order; the two nulls are the ANSI wakeup and pymlog.
MtEngine engine() {
  return {
      [] { return g.current; },
      [] {
        ++g.suspended;
        return 0;
      },
      record_wakeup,
      log_line,
      [](const char16_t*, const char16_t*) { return 8; },   // MaxArgvLength
      nullptr,
      nullptr,
      [](int task) { return g.generations[static_cast<std::size_t>(task)].load(); },
      [](int task, unsigned generation, const char16_t* text) {
        // record_wakeup takes the mutex itself, so it has to be called before this function locks
        // it.
        if (generation == g.generations[static_cast<std::size_t>(task)]) return record_wakeup(task, text);
        std::lock_guard lock(g.mu);
        g.dropped.emplace_back(task, text);
        return -1;
      },
  };
}

// Takes the oldest wakeup. After ten seconds without one it gives {-1, "none"}, so a lost wakeup
// fails the comparison instead of hanging the test.
std::pair<int, std::u16string> next_wakeup() {
  std::unique_lock lock(g.mu);
  g.woke.wait_for(lock, std::chrono::seconds(10), [] { return !g.wakeups.empty(); });
  if (g.wakeups.empty()) return {-1, u"none"};
  auto w = g.wakeups.front();
  g.wakeups.erase(g.wakeups.begin());
  return w;
}

// Stored by join_worker before its result goes out, so it can be read once next_wakeup has
// returned.
std::atomic<DWORD> g_workerThread{0};

void join_worker(int argc, const std::u16string* argv, std::u16string& result) {
  g_workerThread = GetCurrentThreadId();
  for (int i = 0; i < argc; ++i) result += (i ? u"|" : u"") + argv[i];
}

// Keeps slow_worker, and with it the slot's Running state, going until a test sets it.
std::atomic<bool> g_release{false};
void slow_worker(int, const std::u16string*, std::u16string& result) {
  while (!g_release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  result = u"slow";
}

class MtnlibTest : public ::testing::Test {
 protected:
  // Bound anew for each test, because the ANSI test replaces the engine for the whole process.
  void SetUp() override { MtSetEngine(engine()); }
};

TEST_F(MtnlibTest, ACallRunsOnTheTasksThreadAndWakesItWithTheResult) {
  g.current = 3;
  const char16_t* args[] = {u"a", u"bc"};
  std::u16string error;
  int before = g.suspended;
  EXPECT_EQ(std::u16string(MtSlowCall(2, args, join_worker, error)), u"");
  EXPECT_EQ(g.suspended, before + 1);
  EXPECT_EQ(next_wakeup(), std::make_pair(3, std::u16string(u"a|bc")));
  DWORD first = g_workerThread;
  EXPECT_NE(first, GetCurrentThreadId());
  EXPECT_EQ(MtFindTask(first), 3);

  // The task number's thread serves its next call too; no arguments is fine.
  MtSlowCall(0, nullptr, join_worker, error);
  EXPECT_EQ(next_wakeup(), std::make_pair(3, std::u16string(u"")));
  EXPECT_EQ(g_workerThread, first);
}

TEST_F(MtnlibTest, RefusedCallsGiveTheirCodesAtOnce) {
  // engine() gives MaxArgvLength as 8, so these eight characters just pass and the nine below give
  // MT_ERR_ARGS.
  const char16_t* exact[] = {u"12345678"};
  const char16_t* tooLong[] = {u"123456789"};
  std::vector<const char16_t*> many(MT_MAX_ARGS + 1, u"x");
  struct Case {
    const char* what;
    int task;
    int argc;
    const char16_t** argv;
    int rc;
  } cases[] = {
      {"an argument of the greatest length", 5, 1, exact, 0},
      {"one character more", 5, 1, tooLong, MT_ERR_ARGS},
      {"more arguments than buffers", 5, MT_MAX_ARGS + 1, many.data(), MT_ERR_ARGS},
      {"task number 4096", MT_MAX_TASKS, 0, nullptr, MT_ERR_TASK},
  };
  for (const Case& c : cases) {
    int rc = MtPrepareCall(c.argc, c.argv, c.task, join_worker);
    EXPECT_EQ(rc, c.rc) << c.what;
    // A prepared call has to be released and awaited, or number 5 would still be Running and the
    // next case would get MT_ERR_BUSY.
    if (rc == 0) {
      MtWakeThread(c.task);
      EXPECT_EQ(next_wakeup().first, c.task) << c.what;
    }
  }
  g.current = MT_MAX_TASKS;
  std::u16string error;
  EXPECT_EQ(std::u16string(MtSlowCall(0, nullptr, join_worker, error)), u"-2");
}

TEST_F(MtnlibTest, ACallOfAnEndedTaskWakesNobody) {
  g_release = false;
  ASSERT_EQ(MtPrepareCall(0, nullptr, 7, slow_worker), 0);
  MtWakeThread(7);
  // MtPrepareCall sets Running itself, so this holds even if the thread has not yet reached the
  // worker.
  EXPECT_EQ(MtPrepareCall(0, nullptr, 7, join_worker), MT_ERR_BUSY);   // still running
  // Must come while the worker is held, since just a Running call is marked as orphaned.
  MtTaskEnded(7);
  g_release = true;
  // The next call of the number runs once the old one is done; only its
  // result reaches the engine.
  int rc = MT_ERR_BUSY;
  // Tries for about five seconds, 1000 times 5 ms, until the thread has set the slot to Idle.
  for (int i = 0; i < 1000 && rc == MT_ERR_BUSY; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    rc = MtPrepareCall(0, nullptr, 7, join_worker);
  }
  ASSERT_EQ(rc, 0);
  MtWakeThread(7);
  // Had the first call's answer gone out, "slow" would stand at the front here.
  EXPECT_EQ(next_wakeup(), std::make_pair(7, std::u16string(u"")));
}

// The task ended and its number was given again while the answer was on its
// way (too late for MtTaskEnded): the answer names the ended generation.
TEST_F(MtnlibTest, AnAnswerGoesToTheGenerationThatAsked) {
  g_release = false;
  g.generations[9] = 1;
  ASSERT_EQ(MtPrepareCall(0, nullptr, 9, slow_worker), 0);
  MtWakeThread(9);
  // Changed while the worker is held: the call was prepared under generation 1, so its answer no
  // longer matches.
  g.generations[9] = 2;
  g_release = true;
  int rc = MT_ERR_BUSY;
  for (int i = 0; i < 1000 && rc == MT_ERR_BUSY; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    rc = MtPrepareCall(1, std::array<const char16_t*, 1>{u"new"}.data(), 9, join_worker);
  }
  ASSERT_EQ(rc, 0);
  MtWakeThread(9);
  EXPECT_EQ(next_wakeup(), std::make_pair(9, std::u16string(u"new")));
  std::lock_guard lock(g.mu);
  // One thread serves both calls in turn, so "slow" was dropped before "new" could arrive.
  EXPECT_EQ(g.dropped, (std::vector<std::pair<int, std::u16string>>{{9, u"slow"}}));
}

}  // namespace

namespace {

void ignore_log(const char*, ...) {}

// An ANSI plug-in's engine: no wide callbacks, no settings reader.
MtEngine ansi_engine() {
  MtEngine e = engine();
  // A null wakeupW is what makes the library treat the plug-in as ANSI; without the generation
  // callbacks the answer goes to wakeup.
  e.wakeupW = nullptr;
  e.pymlogW = nullptr;
  e.gettaskgen = nullptr;
  e.wakeupGenW = nullptr;
  e.GetPymFileInt = nullptr;
  e.wakeup = [](int task, const char* text) {
    std::lock_guard lock(g.mu);
    // Widening byte by byte is enough for the ASCII text used here.
    g.wakeups.emplace_back(task, std::u16string(text, text + std::char_traits<char>::length(text)));
    g.woke.notify_all();
    return 0;
  };
  e.pymlog = ignore_log;
  return e;
}

TEST(MtnlibAnsi, ArgumentsFitTheirBuffersAndTheTaskIsWokenWithAnsiText) {
  MtSetEngine(ansi_engine());
  g.current = 11;
  std::string fits(MT_MAX_ANSI_ARG, 'a'), over(MT_MAX_ANSI_ARG + 1, 'a');
  std::vector<const char*> many(MT_MAX_ARGS + 1, "x");
  const char* one[] = {fits.c_str()};
  // The long argument stands second, so the check has to go past a good one.
  const char* tooLong[] = {"short", over.c_str()};
  struct Case {
    const char* what;
    int argc;
    const char** argv;
    std::string immediate;
  } cases[] = {
      {"an argument of 127 bytes", 1, one, ""},
      {"one byte more", 2, tooLong, "-9"},
      {"more arguments than buffers", MT_MAX_ARGS + 1, many.data(), "-9"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(std::string(MtSlowCallA(c.argc, c.argv, join_worker, error)), c.immediate) << c.what;
    // Refused calls wake nobody, and waiting for them would last the full ten seconds.
    if (c.immediate.empty()) {
      EXPECT_EQ(next_wakeup(), std::make_pair(11, std::u16string(fits.begin(), fits.end())));
    }
  }
}

}  // namespace
