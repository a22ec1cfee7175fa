// Posting and retrieving: order, filters, WM_QUIT, destroyed windows, many
// senders.
#include "window_support.h"

#include "platform/error.h"
#include "testing/waits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <vector>

namespace {

// The parts of a message that the tests compare; the defaulted equality lets whole vectors be
// checked at once.
struct Got {
  HWND hwnd;
  UINT msg;
  WPARAM wp;
  bool operator==(const Got&) const = default;
};

// Removes and returns all messages that pass the filter, in retrieval order. The defaults mean no
// filter: window 0 is any window of the thread, and a range of 0 to 0 is every message.
std::vector<Got> Drain(HWND filter = 0, UINT first = 0, UINT last = 0) {
  std::vector<Got> out;
  MSG m;
  while (PeekMessage(&m, filter, first, last, PM_REMOVE)) out.push_back({m.hwnd, m.message, m.wParam});
  return out;
}

// Gives each test two windows on the same thread and an empty queue. Draining after creation
// discards what making the windows may have queued, and draining at the end keeps leftovers from
// the next test.
class Messages : public ::testing::Test {
 protected:
  void SetUp() override {
    a_ = test::MakeWindow(&handler_, "a");
    b_ = test::MakeWindow(&handler_, "b");
    ASSERT_NE(a_, 0u);
    ASSERT_NE(b_, 0u);
    Drain();
  }
  void TearDown() override {
    DestroyWindow(a_);
    DestroyWindow(b_);
    Drain();
  }
  // Both windows are made with a pointer to this one handler, so a test can assign it later and
  // the windows then use the new function.
  test::Handler handler_;
  HWND a_ = 0, b_ = 0;
};

TEST_F(Messages, PostedMessagesComeBackInOrderWithTheirValues) {
  ASSERT_TRUE(PostMessage(a_, WM_USER + 1, 10, -20));
  ASSERT_TRUE(PostMessage(b_, WM_USER + 2, 11, 0));
  ASSERT_TRUE(PostMessage(0, WM_USER + 3, 12, 0));   // thread message
  MSG m;
  ASSERT_TRUE(GetMessage(&m, 0, 0, 0));
  EXPECT_EQ(m.hwnd, a_);
  EXPECT_EQ(m.message, WM_USER + 1);
  EXPECT_EQ(m.wParam, 10u);
  EXPECT_EQ(m.lParam, -20);
  EXPECT_EQ(Drain(), (std::vector<Got>{{b_, WM_USER + 2, 11}, {0, WM_USER + 3, 12}}));
}

TEST_F(Messages, WindowFilterLeavesOtherWindowsMessagesQueuedInOrder) {
  // Even values go to window a and odd ones to window b, so the filter has to pick every second
  // message out of the middle.
  for (WPARAM i = 0; i < 6; ++i) PostMessage(i % 2 ? b_ : a_, WM_USER, i, 0);
  PostMessage(0, WM_USER, 99, 0);
  EXPECT_EQ(Drain(b_), (std::vector<Got>{{b_, WM_USER, 1}, {b_, WM_USER, 3}, {b_, WM_USER, 5}}));
  EXPECT_EQ(Drain(), (std::vector<Got>{{a_, WM_USER, 0}, {a_, WM_USER, 2}, {a_, WM_USER, 4},
                                       {0, WM_USER, 99}}));
}

TEST_F(Messages, ThreadMessagesOnlyFilter) {
  PostMessage(a_, WM_USER, 1, 0);
  PostMessage(0, WM_USER, 2, 0);
  // The window value -1 selects only messages posted to the thread itself, with no window.
  EXPECT_EQ(Drain(HWND(-1)), (std::vector<Got>{{0, WM_USER, 2}}));
  EXPECT_EQ(Drain(), (std::vector<Got>{{a_, WM_USER, 1}}));
}

TEST_F(Messages, RangeFilters) {
  const UINT msgs[] = {WM_USER + 5, WM_USER + 1, WM_APP, WM_USER + 3, WM_USER + 9};
  for (UINT m : msgs) PostMessage(a_, m, 0, 0);
  struct Case {
    UINT first, last;
    std::vector<UINT> want;
  };
  // The cases share one queue and run in order, each removing what it matches. The first skips
  // WM_USER + 5 though it was posted earlier, and the last, unfiltered, finds only the WM_USER + 9
  // that no range took.
  const Case cases[] = {
      {WM_USER + 1, WM_USER + 3, {WM_USER + 1, WM_USER + 3}},
      {WM_USER + 5, WM_USER + 5, {WM_USER + 5}},
      {WM_APP, 0xFFFF, {WM_APP}},
      {WM_USER + 10, WM_USER + 20, {}},
      {0, 0, {WM_USER + 9}},
  };
  for (const auto& c : cases) {
    std::vector<UINT> got;
    for (const auto& g : Drain(0, c.first, c.last)) got.push_back(g.msg);
    EXPECT_EQ(got, c.want) << "range " << c.first << "-" << c.last;
  }
}

TEST_F(Messages, NoRemoveLeavesTheMessage) {
  PostMessage(a_, WM_USER, 7, 0);
  MSG m;
  // Peeked twice, to show that looking at the message doesn't use it up.
  ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_NOREMOVE));
  ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(Drain(), (std::vector<Got>{{a_, WM_USER, 7}}));
  EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
  EXPECT_FALSE(plat::QueueHasInput());
}

TEST_F(Messages, QuitComesAfterPostedMessagesAndEndsGetMessage) {
  // Posted first but delivered last: the quit waits until the posted messages are gone.
  PostQuitMessage(3);
  PostMessage(a_, WM_USER, 1, 0);
  MSG m;
  ASSERT_EQ(GetMessage(&m, 0, 0, 0), TRUE);
  EXPECT_EQ(m.message, WM_USER);
  // The FALSE that ends a message loop still fills in the message, with the exit code in wParam.
  // The quit is given only once, so the peek at the end finds nothing.
  ASSERT_EQ(GetMessage(&m, 0, 0, 0), FALSE);
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 3u);
  EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
}

TEST_F(Messages, QuitRespectsTheRangeFilter) {
  PostQuitMessage(0);
  MSG m;
  // WM_QUIT lies outside this range, so it isn't returned, but it must stay pending for the next
  // call.
  EXPECT_FALSE(PeekMessage(&m, 0, WM_USER, WM_USER + 10, PM_REMOVE));
  ASSERT_TRUE(PeekMessage(&m, 0, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(m.message, WM_QUIT);
}

TEST_F(Messages, DestroyWindowDropsItsQueuedMessagesAndLaterPostsFail) {
  PostMessage(a_, WM_USER, 1, 0);
  PostMessage(b_, WM_USER, 2, 0);
  PostMessage(a_, WM_USER, 3, 0);
  // Drops values 1 and 3, queued around window b's message, which must survive.
  ASSERT_TRUE(DestroyWindow(a_));
  EXPECT_FALSE(IsWindow(a_));
  EXPECT_FALSE(PostMessage(a_, WM_USER, 4, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_EQ(Drain(), (std::vector<Got>{{b_, WM_USER, 2}}));
}

TEST_F(Messages, QuitComesBeforeADueTimer) {
  SetTimer(a_, 1, 10, nullptr);
  // Sleeps past the 10 millisecond period so the timer is already due when the quit is posted. The
  // quit still comes first, and the timer is delivered after it.
  std::this_thread::sleep_for(std::chrono::milliseconds(15));
  PostQuitMessage(0);
  MSG m;
  EXPECT_EQ(GetMessage(&m, 0, 0, 0), FALSE);
  ASSERT_EQ(GetMessage(&m, 0, 0, 0), TRUE);
  EXPECT_EQ(m.message, WM_TIMER);
  KillTimer(a_, 1);
}

TEST_F(Messages, GetMessageForAnUnknownWindowFails) {
  MSG m;
  // The error result is -1, which is neither TRUE nor FALSE, so a loop that tests only for nonzero
  // would carry on with an unfilled message.
  EXPECT_EQ(GetMessage(&m, a_ + 1000, 0, 0), -1);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(Messages, DispatchCallsTheWindowProcedure) {
  std::vector<Got> seen;
  // Set after the windows exist, so messages from their creation aren't recorded.
  handler_ = [&](HWND h, UINT m, WPARAM w, LPARAM) -> LRESULT {
    seen.push_back({h, m, w});
    return 42;
  };
  PostMessage(b_, WM_USER + 4, 5, 0);
  MSG m;
  ASSERT_TRUE(GetMessage(&m, 0, 0, 0));
  EXPECT_EQ(DispatchMessage(&m), 42);
  EXPECT_EQ(seen, (std::vector<Got>{{b_, WM_USER + 4, 5}}));
  // The lambda refers to the local vector, which is gone by the time TearDown destroys the windows
  // and may call the handler again.
  handler_ = nullptr;
}

TEST_F(Messages, EmptyQueueHasNoInput) {
  MSG m;
  EXPECT_FALSE(plat::QueueHasInput());
  EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
  PostMessage(b_, WM_USER, 0, 0);
  EXPECT_TRUE(plat::QueueHasInput());
}

TEST(MessagesAcrossThreads, PostThreadMessageNeedsAQueue) {
  std::atomic<UINT> got{0};
  std::promise<DWORD> idp;
  std::promise<void> go;
  std::thread t([&] {
    // Sends its id, then waits without touching any message function, so it has no queue yet when
    // the first post is tried. GetMessage then creates the queue, and posts succeed from that
    // point.
    idp.set_value(GetCurrentThreadId());
    go.get_future().wait();
    MSG m;
    ASSERT_EQ(GetMessage(&m, 0, 0, 0), TRUE);
    got = m.message;
  });
  const DWORD id = idp.get_future().get();
  EXPECT_FALSE(PostThreadMessage(id, WM_USER, 0, 0));   // no queue yet
  go.set_value();
  // A thread whose queue never comes waits in GetMessage for ever.
  if (!qeltest::WaitUntil([&] { return PostThreadMessage(id, WM_USER + 8, 0, 0) != FALSE; },
                          "the waiting thread's queue"))
    qeltest::EndTestProgram("a thread waiting for a message that cannot be posted");
  t.join();
  EXPECT_EQ(got.load(), WM_USER + 8);
}

TEST(MessagesAcrossThreads, WindowsOfAnEndedThreadAreGone) {
  HWND h = 0;
  test::Handler handler;
  // The join ends the owning thread before the checks, and the handler is declared outside so it
  // outlives the window.
  std::thread([&] { h = test::MakeWindow(&handler); }).join();
  ASSERT_NE(h, 0u);
  EXPECT_FALSE(IsWindow(h));
  EXPECT_FALSE(PostMessage(h, WM_USER, 0, 0));
}

// Four threads post 250,000 messages each to one window; every message
// arrives and each sender's messages keep their order.
TEST(MessagesAcrossThreads, MillionPostsFromFourThreadsArriveCompleteAndInOrder) {
  constexpr int kSenders = 4;
  constexpr WPARAM kEach = 250000;
  test::Handler handler;
  const HWND target = test::MakeWindow(&handler);
  std::vector<std::thread> senders;
  std::atomic<int> failures{0};
  for (int s = 0; s < kSenders; ++s)
    senders.emplace_back([&, s] {
      // The message number tells the sender and wParam counts its posts: sender 2's fifth post is
      // WM_USER + 2 with wParam 4.
      for (WPARAM i = 0; i < kEach; ++i)
        if (!PostMessage(target, WM_USER + UINT(s), i, 0)) ++failures;
    });
  // For each sender, the number its next message should carry.
  std::vector<WPARAM> next(kSenders, 0);
  std::size_t total = 0, outOfOrder = 0;
  MSG m;
  // Comparing with 0 stops on the -1 of an error as well as on a quit. Reading goes on while the
  // senders still post.
  while (total < kSenders * kEach && GetMessage(&m, 0, 0, 0) > 0) {
    const UINT s = m.message - WM_USER;
    ASSERT_LT(s, UINT(kSenders));
    if (m.wParam != next[s]) ++outOfOrder;
    // Continues from the number received, so one gap counts once: expecting 7 and getting 9 adds
    // one, and 10 is expected next.
    next[s] = m.wParam + 1;
    ++total;
  }
  for (auto& t : senders) t.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(outOfOrder, 0u);
  EXPECT_EQ(total, kSenders * kEach);
  // The last number of each sender is 249999, so its counter must end at 250000.
  for (WPARAM n : next) EXPECT_EQ(n, kEach);
  EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
  DestroyWindow(target);
}

}  // namespace
