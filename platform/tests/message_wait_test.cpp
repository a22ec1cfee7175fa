// The message-aware wait over the queue and kernel objects, WaitMessage, and
// the queue descriptor for hosting in another event loop.
#include "window_support.h"

#include "platform/error.h"
#include "platform/sync.h"
#include "testing/waits.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;

// Empties the calling thread's queue. Tests on one thread share its queue, so they call this first
// to avoid being woken by leftovers.
void DrainQueue() {
  MSG m;
  while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
  }
}

TEST(MsgWait, TimesOutOnAnEmptyQueue) {
  DrainQueue();
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT), WAIT_TIMEOUT);
}

TEST(MsgWait, ReturnsCountForQueuedInputOfTheMask) {
  DrainQueue();
  PostMessage(0, WM_USER, 0, 0);
  // With no objects, the queue's own result is WAIT_OBJECT_0 + 0. The posted message stays queued,
  // yet the next wait times out because its mask asks for timers only.
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT), WAIT_OBJECT_0);
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_TIMER), WAIT_TIMEOUT);
  DrainQueue();
}

TEST(MsgWait, WakesForAMessagePostedFromAnotherThread) {
  DrainQueue();
  // Taken outside the lambda, where the call would give the sender's id instead.
  const DWORD me = GetCurrentThreadId();
  std::thread t([&] {
    std::this_thread::sleep_for(20ms);
    PostThreadMessage(me, WM_USER, 0, 0);
  });
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 10000, QS_POSTMESSAGE), WAIT_OBJECT_0);
  t.join();
  DrainQueue();
}

TEST(MsgWait, WakesForADueTimer) {
  DrainQueue();
  // A timer without a window gets its id from SetTimer, and KillTimer needs that id.
  const UINT_PTR id = SetTimer(0, 0, 15, nullptr);
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 10000, QS_TIMER), WAIT_OBJECT_0);
  KillTimer(0, id);
}

TEST(MsgWait, ObjectsComeBeforeTheQueueAndAreAcquired) {
  DrainQueue();
  // Both events are auto-reset and start unsignalled, so a successful wait on one also resets it.
  HANDLE ev[2] = {CreateEvent(nullptr, FALSE, FALSE, nullptr), CreateEvent(nullptr, FALSE, FALSE, nullptr)};
  SetEvent(ev[1]);
  PostMessage(0, WM_USER, 0, 0);
  // Event 1 and the queue are both ready. The result names the event; the queue would be index 2,
  // one past the last object.
  EXPECT_EQ(MsgWaitForMultipleObjects(2, ev, FALSE, 0, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
  // The auto-reset event was consumed: now the queue wins.
  EXPECT_EQ(MsgWaitForMultipleObjects(2, ev, FALSE, 0, QS_ALLINPUT), WAIT_OBJECT_0 + 2);
  DrainQueue();
  std::thread t([&] {
    std::this_thread::sleep_for(20ms);
    SetEvent(ev[0]);
  });
  EXPECT_EQ(MsgWaitForMultipleObjects(2, ev, FALSE, 10000, QS_ALLINPUT), WAIT_OBJECT_0);
  t.join();
  // The wait before this one consumed event 0 and the queue is empty, so nothing is left to end
  // the wait.
  EXPECT_EQ(MsgWaitForMultipleObjects(2, ev, FALSE, 10, QS_ALLINPUT), WAIT_TIMEOUT);
  for (HANDLE h : ev) CloseHandle(h);
}

TEST(MsgWait, WaitAllNeedsEveryObject) {
  DrainQueue();
  // Manual-reset events, the first already signalled: one ready object of two must not end a wait
  // for all.
  HANDLE ev[2] = {CreateEvent(nullptr, TRUE, TRUE, nullptr), CreateEvent(nullptr, TRUE, FALSE, nullptr)};
  EXPECT_EQ(MsgWaitForMultipleObjects(2, ev, TRUE, 10, QS_ALLINPUT), WAIT_TIMEOUT);
  SetEvent(ev[1]);
  // The queue is empty, so the two signalled events alone satisfy the wait.
  EXPECT_EQ(MsgWaitForMultipleObjects(2, ev, TRUE, 1000, QS_ALLINPUT), WAIT_OBJECT_0);
  for (HANDLE h : ev) CloseHandle(h);
}

TEST(MsgWait, BadArgumentsFail) {
  // A count of 1 with no array fails at once, as does a handle value that was never created.
  EXPECT_EQ(MsgWaitForMultipleObjects(1, nullptr, FALSE, 0, QS_ALLINPUT), WAIT_FAILED);
  HANDLE bogus = reinterpret_cast<HANDLE>(std::uintptr_t(0x1234560));
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &bogus, FALSE, 0, QS_ALLINPUT), WAIT_FAILED);
}

TEST(WaitMessage, ReturnsOnceInputIsQueued) {
  DrainQueue();
  const DWORD me = GetCurrentThreadId();
  std::thread t([&] {
    std::this_thread::sleep_for(20ms);
    PostThreadMessage(me, WM_USER + 3, 0, 0);
  });
  {
    // WaitMessage takes no timeout, so the deadline keeps a missed wake-up from hanging the run.
    qeltest::Deadline deadline("WaitMessage's return for the posted message");
    EXPECT_TRUE(WaitMessage());
  }
  t.join();
  MSG m;
  // WaitMessage only reports input; the message is still in the queue and has to be retrieved.
  ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER + 3);
}

TEST(WaitMessage, ReturnsOnceAMessageSentFromAnotherThreadIsHandled) {
  DrainQueue();
  bool handled = false;
  // Runs on this thread, which owns the window, while it sits in WaitMessage. The sender is
  // blocked until then and receives the 7 as SendMessage's result.
  test::Handler h = [&](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
    if (m == WM_USER + 4) handled = true;
    return 7;
  };
  const HWND w = test::MakeWindow(&h);
  LRESULT got = 0;
  std::thread t([&] {
    std::this_thread::sleep_for(20ms);
    got = SendMessage(w, WM_USER + 4, 0, 0);
  });
  // Nothing else arrives: only the sent message can end the wait.
  {
    qeltest::Deadline deadline("WaitMessage's return for the sent message");
    EXPECT_TRUE(WaitMessage());
  }
  EXPECT_TRUE(handled);
  t.join();
  // Read only after the join, since the other thread writes it.
  EXPECT_EQ(got, 7);
  DestroyWindow(w);
}

TEST(QueueFd, ReadableExactlyWhileInputWaits) {
  DrainQueue();
  const int fd = plat::QueueFd();
  ASSERT_GE(fd, 0);
  // Asking again gives the same descriptor, so a host loop can keep polling the one it has.
  EXPECT_EQ(plat::QueueFd(), fd);
  pollfd p{fd, POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 0), 0);
  const DWORD me = GetCurrentThreadId();
  // Joined at once, so the post is complete before the poll.
  std::thread([&] { PostThreadMessage(me, WM_USER, 0, 0); }).join();
  EXPECT_EQ(poll(&p, 1, 1000), 1);
  EXPECT_TRUE(plat::QueueHasInput());
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
  // Taking the last message must also clear the descriptor, or a host loop would spin on an empty
  // queue.
  EXPECT_EQ(poll(&p, 1, 0), 0);
  EXPECT_FALSE(plat::QueueHasInput());
  // Left behind by a filtered retrieval: still readable.
  PostMessage(0, WM_USER, 1, 0);
  PostMessage(0, WM_USER + 1, 2, 0);
  // The filter takes the second message and leaves the first, so one retrieval isn't enough to
  // clear the descriptor.
  ASSERT_TRUE(PeekMessage(&m, 0, WM_USER + 1, WM_USER + 1, PM_REMOVE));
  EXPECT_EQ(poll(&p, 1, 0), 1);
  DrainQueue();
  EXPECT_EQ(poll(&p, 1, 0), 0);
}

TEST(QueueFd, InputQueuedBeforeHostingMakesItReadable) {
  // A fresh thread has a queue whose descriptor nobody has asked for yet, which the main thread
  // can no longer offer after the test above.
  std::thread([] {
    PostMessage(0, WM_USER, 0, 0);   // the thread's own post, before anyone polls
    const int fd = plat::QueueFd();
    pollfd p{fd, POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 0), 1);
    MSG m;
    EXPECT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(poll(&p, 1, 0), 0);
    PostMessage(0, WM_USER, 0, 0);   // own posts once hosted
    EXPECT_EQ(poll(&p, 1, 0), 1);
  }).join();
}

}  // namespace
