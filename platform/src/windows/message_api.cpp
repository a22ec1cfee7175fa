// Posting, retrieving and dispatching messages on the calling thread's queue.
#include "message_queue.h"
#include "platform/error.h"
#include "platform/process.h"
#include "window_remote.h"
#include "window_table.h"

using namespace plat::detail;

namespace {

constexpr DWORD kErrorInvalidThreadId = 1444;

// Zero and kThreadMessagesOnly are filter values, not handles, so they pass without a lookup. The
// error is set here, so callers only return their own failure value.
bool ValidFilterWindow(HWND hwnd) {
  if (hwnd == 0 || hwnd == kThreadMessagesOnly || LookupWindow(hwnd)) return true;
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return false;
}

}  // namespace

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // Without a window the message goes to the caller's own queue, which this call creates if
  // needed.
  if (hwnd == 0) return CurrentQueue().post(0, msg, wp, lp) ? TRUE : FALSE;
  auto rec = LookupWindow(hwnd);
  if (!rec && IsRemoteWindow(hwnd)) return RemotePost(hwnd, msg, wp, lp) ? TRUE : FALSE;
  // post refuses once the owning thread has closed its queue, which is reported like a missing
  // window.
  if (!rec || !rec->queue->post(hwnd, msg, wp, lp)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return TRUE;
}

BOOL PostThreadMessage(DWORD threadId, UINT msg, WPARAM wp, LPARAM lp) {
  auto q = QueueOfThread(threadId);
  if (!q || !q->post(0, msg, wp, lp)) {
    SetLastError(kErrorInvalidThreadId);
    return FALSE;
  }
  return TRUE;
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove) {
  ThreadQueue& q = CurrentQueue();
  if (!q.mayHaveInput(MonotonicNs())) return FALSE;
  if (!msg || !ValidFilterWindow(hwnd)) return FALSE;
  q.processSent();
  const bool got = q.retrieve(msg, MessageFilter{hwnd, first, last}, (remove & PM_REMOVE) != 0);
  // Brings the signal flag in line with what is left; otherwise mayHaveInput would keep answering
  // true after the last message was taken.
  q.settle();
  return got ? TRUE : FALSE;
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT first, UINT last) {
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (!ValidFilterWindow(hwnd)) return -1;
  ThreadQueue& q = CurrentQueue();
  const MessageFilter filter{hwnd, first, last};
  for (;;) {
    // Read before looking for work: a message that arrives after this moves the sequence, so
    // waitForChange returns at once instead of sleeping over it.
    const auto seq = q.sequence();
    q.processSent();
    if (q.retrieve(msg, filter, true)) break;
    // The deadline is that of a timer the filter accepts, so other due timers cannot make this
    // loop spin.
    q.waitForChange(seq, -1, q.nextDeadlineFor(filter));
  }
  q.settle();
  return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL WaitMessage() {
  ThreadQueue& q = CurrentQueue();
  for (;;) {
    const auto seq = q.sequence();
    // A message sent from another thread ends the wait once handled, as in
    // MsgWaitForMultipleObjects: what it changed is the caller's to see.
    if (q.processSent()) break;
    if (q.hasInput(QS_ALLINPUT)) break;
    q.waitForChange(seq, -1, q.nextDeadline());
  }
  q.settle();
  return TRUE;
}

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg) return 0;
  // fireTimer put the timer's callback in lParam; a timer without one goes on to the window
  // procedure below.
  if (msg->message == WM_TIMER && msg->lParam != 0) {
    // The timer may have been killed since the tick was taken: never run it then.
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    if (!CurrentQueue().timerAlive(msg->hwnd, msg->wParam, proc)) return 0;
    proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    return 0;
  }
  if (msg->hwnd == 0) return 0;
  auto rec = LookupWindow(msg->hwnd);
  if (!rec) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (!OwnedByCaller(*rec)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  return rec->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL TranslateMessage(const MSG*) { return FALSE; }   // no keyboard input here

void PostQuitMessage(int exitCode) { CurrentQueue().postQuit(exitCode); }

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM, LPARAM) {
  if (msg == WM_CLOSE) DestroyWindow(hwnd);
  return 0;
}

int plat::QueueFd() { return CurrentQueue().hostFd(); }

// mayHaveInput can answer true after a mere wake, so hasInput then looks at the queues themselves.
bool plat::QueueHasInput() {
  ThreadQueue& q = CurrentQueue();
  return q.mayHaveInput(MonotonicNs()) && q.hasInput(QS_ALLINPUT);
}
