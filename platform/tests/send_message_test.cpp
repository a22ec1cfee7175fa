// SendMessage within and across threads: direct calls, waiting senders that
// still handle messages sent to them, time-outs and ended threads.
#include "window_support.h"

#include "platform/error.h"
#include "platform/sync.h"
#include "testing/waits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A window living on its own message-loop thread.
struct RemoteWindow {
  explicit RemoteWindow(test::Handler h) : handler(std::move(h)), loop([this] { hwnd = test::MakeWindow(&handler); }) {}
  test::Handler handler;
  HWND hwnd = 0;
  test::LoopThread loop;
};

TEST(SendMessage, SameThreadIsADirectCall) {
  DWORD caller = 0;
  BOOL inSend = TRUE;
  test::Handler h = [&](HWND, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m != WM_USER) return 0;
    caller = GetCurrentThreadId();
    inSend = InSendMessage();
    return LRESULT(w) + l;
  };
  const HWND w = test::MakeWindow(&h);
  EXPECT_EQ(SendMessage(w, WM_USER, 40, 2), 42);
  EXPECT_EQ(caller, GetCurrentThreadId());
  EXPECT_FALSE(inSend);
  DestroyWindow(w);
}

TEST(SendMessage, OtherThreadRunsTheHandlerOnItsOwnThread) {
  std::atomic<DWORD> ranOn{0};
  std::atomic<BOOL> inSend{FALSE};
  RemoteWindow remote([&](HWND, UINT m, WPARAM w, LPARAM) -> LRESULT {
    if (m != WM_USER) return 0;
    ranOn = GetCurrentThreadId();
    inSend = InSendMessage();
    return LRESULT(w * 2);
  });
  EXPECT_EQ(SendMessage(remote.hwnd, WM_USER, 21, 0), 42);
  EXPECT_EQ(ranOn.load(), remote.loop.Id());
  EXPECT_TRUE(inSend.load());
}

// A sends to B, B's handler sends back to A while A waits: no deadlock and
// both results are right.
TEST(SendMessage, HandlerThatSendsBackToTheWaitingSender) {
  test::Handler mine = [](HWND, UINT m, WPARAM w, LPARAM) -> LRESULT {
    return m == WM_USER + 1 ? LRESULT(w + 1000) : 0;
  };
  // A deadlock would hold the sender for ever: it sends from a thread the
  // test can give up on.
  qeltest::ReturnsWithin(
      [&] {
        const HWND a = test::MakeWindow(&mine);
        RemoteWindow b([&](HWND, UINT m, WPARAM w, LPARAM) -> LRESULT {
          if (m != WM_USER) return 0;
          return SendMessage(a, WM_USER + 1, w, 0) * 2;
        });
        for (WPARAM i = 0; i < 200; ++i) ASSERT_EQ(SendMessage(b.hwnd, WM_USER, i, 0), LRESULT(2 * (i + 1000)));
        DestroyWindow(a);
      },
      "200 sends answered by a handler that sends back");
}

// Two loop threads each send to the other's window from inside a handler at
// the same time; each waiting sender handles the other's sends.
TEST(SendMessage, TwoThreadsSendingToEachOtherAtOnce) {
  constexpr WPARAM kRounds = 2000;
  std::atomic<HWND> peerOfX{0}, peerOfY{0};
  std::atomic<int> wrong{0}, finished{0};
  auto handler = [&](std::atomic<HWND>* peer) {
    return [&, peer](HWND, UINT m, WPARAM w, LPARAM) -> LRESULT {
      if (m == WM_USER) return LRESULT(w);   // echo
      if (m != WM_USER + 1) return 0;
      for (WPARAM i = 0; i < kRounds; ++i)
        if (SendMessage(peer->load(), WM_USER, i, 0) != LRESULT(i)) ++wrong;
      ++finished;
      return 0;
    };
  };
  RemoteWindow x(handler(&peerOfX)), y(handler(&peerOfY));
  peerOfX = y.hwnd;
  peerOfY = x.hwnd;
  PostMessage(x.hwnd, WM_USER + 1, 0, 0);
  PostMessage(y.hwnd, WM_USER + 1, 0, 0);
  // Two threads stuck in each other's sends cannot be ended.
  if (!qeltest::WaitUntil([&] { return finished.load() == 2; }, "both threads' rounds of sends to each other"))
    qeltest::EndTestProgram("two threads sending to each other");
  EXPECT_EQ(wrong.load(), 0);
}

// A message sent while a posted one waits is handled inside the wait, before
// the posted message is retrieved.
TEST(SendMessage, SentMessagesRunInsideWaitsBeforePostedOnes) {
  std::vector<UINT> order;
  test::Handler h = [&](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
    if (m >= WM_USER) order.push_back(m);
    return 0;
  };
  // The window's thread waits without a limit of its own.
  qeltest::ReturnsWithin(
      [&] {
        const HWND w = test::MakeWindow(&h);
        PostMessage(w, WM_USER + 1, 0, 0);
        std::thread sender([&] { SendMessage(w, WM_USER + 2, 0, 0); });
        EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_SENDMESSAGE), WAIT_OBJECT_0);
        sender.join();
        MSG m;
        ASSERT_TRUE(GetMessage(&m, 0, 0, 0));
        DispatchMessage(&m);
        DestroyWindow(w);
      },
      "the sent message's handling inside a wait");
  EXPECT_EQ(order, (std::vector<UINT>{WM_USER + 2, WM_USER + 1}));
}

TEST(SendMessage, TimeoutWhenTheOwnerDoesNotPump) {
  test::Handler h;
  const HWND w = test::MakeWindow(&h);
  std::uintptr_t result = 7;
  std::atomic<LRESULT> ok{-1};
  std::atomic<DWORD> err{0};
  qeltest::ReturnsWithin(
      [&] {
        ok = SendMessageTimeout(w, WM_USER, 0, 0, SMTO_NORMAL, 50, &result);
        err = GetLastError();
      },
      "the send's end at its time-out of 50 ms");
  EXPECT_EQ(ok.load(), FALSE);
  EXPECT_EQ(err.load(), ERROR_TIMEOUT);
  EXPECT_EQ(result, 7u);
  // The abandoned message is not run later.
  bool ran = false;
  h = [&](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
    ran |= m == WM_USER;
    return 0;
  };
  MSG m;
  while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  EXPECT_FALSE(ran);
  DestroyWindow(w);
}

TEST(SendMessage, TimeoutVariantReturnsTheResult) {
  RemoteWindow remote([](HWND, UINT m, WPARAM, LPARAM) -> LRESULT { return m == WM_USER ? 5 : 0; });
  std::uintptr_t result = 0;
  EXPECT_EQ(SendMessageTimeout(remote.hwnd, WM_USER, 0, 0, SMTO_BLOCK, 5000, &result), TRUE);
  EXPECT_EQ(result, 5u);
}

TEST(SendMessage, ToAWindowWhoseThreadEndedFailsInsteadOfHanging) {
  std::promise<void> waiting;
  std::promise<void> release;
  HWND w = 0;
  test::Handler h;
  std::thread owner([&] {
    w = test::MakeWindow(&h);
    waiting.set_value();
    release.get_future().wait();   // ends without ever pumping
  });
  waiting.get_future().wait();
  std::thread sender_thread([&] {
    std::this_thread::sleep_for(20ms);
    release.set_value();
  });
  EXPECT_EQ(qeltest::ReturnsWithin([&] { return SendMessage(w, WM_USER, 0, 0); },
                                   "the send's end once the window's thread has ended"),
            0);
  sender_thread.join();
  owner.join();
  EXPECT_EQ(SendMessage(w, WM_USER, 0, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST(SendMessage, ReplyMessageReleasesTheSenderEarly) {
  std::promise<void> finish;
  auto finished = finish.get_future().share();
  RemoteWindow remote([&](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
    if (m != WM_USER) return 0;
    EXPECT_TRUE(ReplyMessage(9));
    finished.wait();   // the sender is already free
    return 1;
  });
  EXPECT_EQ(qeltest::ReturnsWithin([&] { return SendMessage(remote.hwnd, WM_USER, 0, 0); },
                                   "the sender's release by the reply"),
            9);
  finish.set_value();
  EXPECT_FALSE(ReplyMessage(1));   // not inside a sent message here
}

}  // namespace
