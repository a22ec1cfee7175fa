// SendMessage: a direct call on the window's own thread; from another thread
// the message is queued to the owner and the sender waits, still handling the
// messages sent to itself, so a send back to it does not deadlock.
#include "message_queue.h"
#include "platform/error.h"
#include "window_remote.h"
#include "window_table.h"

#include <vector>

using namespace plat::detail;

namespace {

// Messages being handled on this thread, innermost last; nullptr marks a
// direct call from the same thread.
thread_local std::vector<SendRecord*> t_handling;

struct HandlingScope {
  explicit HandlingScope(SendRecord* rec) { t_handling.push_back(rec); }
  ~HandlingScope() { t_handling.pop_back(); }
  HandlingScope(const HandlingScope&) = delete;
  HandlingScope& operator=(const HandlingScope&) = delete;
};

SendOutcome Send(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT flags, DWORD timeoutMs,
             LRESULT* result) {
  auto window = LookupWindow(hwnd);
  if (!window && IsRemoteWindow(hwnd)) return RemoteSend(hwnd, msg, wp, lp, flags, timeoutMs, result);
  if (!window) return SendOutcome::Failed;
  if (OwnedByCaller(*window)) {
    HandlingScope scope(nullptr);
    *result = window->proc(hwnd, msg, wp, lp);
    return SendOutcome::Done;
  }
  auto me = CurrentQueueShared();
  auto rec = std::make_shared<SendRecord>();
  rec->hwnd = hwnd;
  rec->msg = msg;
  rec->wp = wp;
  rec->lp = lp;
  rec->sender = me;
  if (!window->queue->pushSent(rec)) return SendOutcome::Failed;
  const SendOutcome out = WaitForReply(*me, *rec, flags, timeoutMs, result);
  me->settle();
  return out;
}

}  // namespace

LRESULT plat::detail::HandleSentMessage(SendRecord& rec) {
  auto window = LookupWindow(rec.hwnd);
  if (!window || !OwnedByCaller(*window)) return 0;
  HandlingScope scope(&rec);
  return window->proc(rec.hwnd, rec.msg, rec.wp, rec.lp);
}

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT result = 0;
  if (Send(hwnd, msg, wp, lp, SMTO_NORMAL, INFINITE, &result) != SendOutcome::Done) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return result;
}

LRESULT SendMessageTimeout(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT flags, UINT timeoutMs,
                           std::uintptr_t* result) {
  LRESULT r = 0;
  switch (Send(hwnd, msg, wp, lp, flags, timeoutMs, &r)) {
    case SendOutcome::Done:
      if (result) *result = std::uintptr_t(r);
      return TRUE;
    case SendOutcome::TimedOut:
      SetLastError(ERROR_TIMEOUT);
      return FALSE;
    case SendOutcome::Failed:
      break;
  }
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return FALSE;
}

BOOL InSendMessage() { return !t_handling.empty() && t_handling.back() != nullptr; }

BOOL ReplyMessage(LRESULT result) {
  if (!InSendMessage()) return FALSE;
  SendRecord* rec = t_handling.back();
  if (rec->replied.exchange(true)) return FALSE;
  rec->result = result;
  rec->state.store(SendRecord::Done, std::memory_order_release);
  rec->sender->wake();
  return TRUE;
}
