// Timers: periodic WM_TIMER, thread timers, timer procedures, killing, and the
// low priority of a tick against older posted messages.
#include "window_support.h"

#include "platform/error.h"
#include "testing/waits.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class Timers : public ::testing::Test {
 protected:
  void SetUp() override { w_ = test::MakeWindow(&handler_); }
  // The tests share one thread and so one message queue. It is drained after the window is gone,
  // so that no message left over reaches the next test.
  void TearDown() override {
    DestroyWindow(w_);
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
    }
  }
  test::Handler handler_;
  HWND w_ = 0;
  // GetMessage waits for a tick that may never come.
  qeltest::Deadline deadline_{"the test's timer ticks"};
};

TEST_F(Timers, WindowTimerFiresPeriodically) {
  ASSERT_EQ(SetTimer(w_, 7, 20, nullptr), 7u);
  const auto start = Clock::now();
  int ticks = 0;
  MSG m;
  while (ticks < 5 && GetMessage(&m, 0, 0, 0) > 0) {
    if (m.message != WM_TIMER) continue;
    EXPECT_EQ(m.hwnd, w_);
    EXPECT_EQ(m.wParam, 7u);
    ++ticks;
  }
  EXPECT_EQ(ticks, 5);
  // Five periods of 20 ms put the fifth tick at 100 ms at the earliest; 2 ms are allowed for
  // rounding.
  EXPECT_GE(Clock::now() - start, 100ms - 2ms);   // never early
  EXPECT_TRUE(KillTimer(w_, 7));
  EXPECT_FALSE(KillTimer(w_, 7));
}

TEST_F(Timers, ThreadTimerGetsANewIdAndResettingKeepsIt) {
  const UINT_PTR a = SetTimer(0, 0, 10, nullptr);
  // With no window and id 0 each call makes a timer of its own, so the two ids must differ.
  const UINT_PTR b = SetTimer(0, 0, 10, nullptr);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_NE(a, b);
  EXPECT_EQ(SetTimer(0, a, 15, nullptr), a);   // an existing thread timer is replaced
  EXPECT_TRUE(KillTimer(0, a));
  MSG m;
  // a has been killed, so the only tick that can arrive is b's; the range lets nothing but
  // WM_TIMER through.
  ASSERT_EQ(GetMessage(&m, 0, WM_TIMER, WM_TIMER), TRUE);
  EXPECT_EQ(m.hwnd, 0u);
  EXPECT_EQ(m.wParam, b);
  EXPECT_TRUE(KillTimer(0, b));
}

// A timer procedure gets no pointer of the caller's, so it reports through these globals. Tests
// that count ticks set g_procTicks to zero first.
std::atomic<int> g_procTicks{0};
std::atomic<UINT_PTR> g_procId{0};
void CountingProc(HWND, UINT msg, UINT_PTR id, DWORD) {
  if (msg == WM_TIMER) ++g_procTicks;
  g_procId = id;
}

TEST_F(Timers, TimerProcedureIsCalledByDispatch) {
  g_procTicks = 0;
  const UINT_PTR id = SetTimer(0, 0, 10, &CountingProc);
  MSG m;
  while (g_procTicks < 3 && GetMessage(&m, 0, 0, 0) > 0) {
    if (m.message == WM_TIMER) {
      EXPECT_EQ(m.lParam, reinterpret_cast<LPARAM>(&CountingProc));
    }
    DispatchMessage(&m);
  }
  EXPECT_EQ(g_procId.load(), id);
  KillTimer(0, id);
}

TEST_F(Timers, ATickTakenBeforeKillTimerDoesNotRunItsProcedure) {
  g_procTicks = 0;
  const UINT_PTR id = SetTimer(0, 0, 10, &CountingProc);
  MSG m;
  do {
    ASSERT_EQ(GetMessage(&m, 0, 0, 0), TRUE);
  } while (m.message != WM_TIMER);
  // The tick is already in m, with the procedure's address in lParam. Dispatch must still not call
  // it, so a matching message alone is not enough: the timer must exist too.
  KillTimer(0, id);
  DispatchMessage(&m);
  EXPECT_EQ(g_procTicks.load(), 0);
}

// Kill a timer at random points against its due time, many times: after
// KillTimer no tick of it is ever returned.
TEST_F(Timers, KilledTimerNeverDeliversAStaleTick) {
  int stale = 0, seen = 0;
  for (int round = 0; round < 300; ++round) {
    const UINT_PTR id = UINT_PTR(100 + round);
    SetTimer(w_, id, 10, nullptr);
    // The sleep runs from 9.0 ms to 10.9 ms in steps of 0.1 ms, around the 10 ms due time: round 0
    // kills the timer before it is due, round 19 after.
    std::this_thread::sleep_for(std::chrono::microseconds(9000 + (round % 20) * 100));
    MSG m;
    // Odd rounds look at the tick without removing it, so KillTimer has to withdraw one that has
    // already been shown. Even rounds kill without looking.
    if (round % 2 && PeekMessage(&m, 0, 0, 0, PM_NOREMOVE) && m.message == WM_TIMER) ++seen;
    KillTimer(w_, id);
    // Gives the loop below a message to return even when no tick is left, so the queue is really
    // read after the kill.
    PostMessage(w_, WM_USER, 0, 0);
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE))
      if (m.message == WM_TIMER && m.wParam == id) ++stale;
  }
  EXPECT_EQ(stale, 0);
  EXPECT_GT(seen, 0);   // the race was really exercised
}

TEST_F(Timers, TickYieldsToOlderPostedMessagesButNotToNewerOnes) {
  SetTimer(w_, 1, 10, nullptr);
  PostMessage(w_, WM_USER, 1, 0);   // older than the deadline
  std::this_thread::sleep_for(15ms);
  PostMessage(w_, WM_USER, 2, 0);   // newer than the deadline
  std::vector<std::pair<UINT, WPARAM>> order;
  MSG m;
  // The tick is due at 10 ms, between the posts at about 0 and 15 ms, and must be returned between
  // them. All three are waiting by now, so the order does not depend on when they are fetched.
  for (int i = 0; i < 3 && GetMessage(&m, 0, 0, 0) > 0; ++i) order.push_back({m.message, m.wParam});
  EXPECT_EQ(order, (std::vector<std::pair<UINT, WPARAM>>{{WM_USER, 1}, {WM_TIMER, 1}, {WM_USER, 2}}));
  KillTimer(w_, 1);
}

TEST_F(Timers, WindowFilterAndDestroyWindowApplyToTimers) {
  test::Handler other;
  const HWND o = test::MakeWindow(&other);
  SetTimer(o, 3, 10, nullptr);
  SetTimer(w_, 4, 30, nullptr);
  MSG m;
  // The other window's tick is due at 10 ms and this one's at 30 ms. The filter must hold the
  // first back and keep waiting for the second.
  ASSERT_EQ(GetMessage(&m, w_, 0, 0), TRUE);   // waits past o's due tick
  EXPECT_EQ(m.hwnd, w_);
  EXPECT_EQ(m.wParam, 4u);
  ASSERT_TRUE(DestroyWindow(o));
  // Longer than the 10 ms period, so a timer that had survived its window would have ticked again
  // by now.
  std::this_thread::sleep_for(15ms);
  while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) EXPECT_NE(m.hwnd, o);
  EXPECT_FALSE(KillTimer(o, 3));
  KillTimer(w_, 4);
}

TEST_F(Timers, SetTimerOnAnotherThreadsWindowIsRefused) {
  // Both start at values other than the expected ones, so the thread must have written them. The
  // error is read inside that thread because each thread has its own last error.
  std::atomic<UINT_PTR> r{1};
  std::atomic<DWORD> err{0};
  std::thread([&] {
    r = SetTimer(w_, 1, 10, nullptr);
    err = GetLastError();
  }).join();
  EXPECT_EQ(r.load(), 0u);
  EXPECT_EQ(err.load(), ERROR_ACCESS_DENIED);
}

TEST_F(Timers, DueTimerMakesTheQueueDescriptorReadable) {
  const int fd = plat::QueueFd();
  ASSERT_GE(fd, 0);
  pollfd p{fd, POLLIN, 0};
  // With no timer set and nothing posted the descriptor must be quiet, or the poll after SetTimer
  // would prove nothing.
  EXPECT_EQ(poll(&p, 1, 0), 0);
  SetTimer(w_, 9, 20, nullptr);
  // The limit of 2 s is only a bound; the poll should return when the tick falls due after 20 ms.
  EXPECT_EQ(poll(&p, 1, 2000), 1);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_TIMER);
  EXPECT_EQ(poll(&p, 1, 0), 0);   // re-armed for the next period
  KillTimer(w_, 9);
}

}  // namespace
