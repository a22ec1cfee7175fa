// The waits of the object's thread and the messages its socket threads post
// to the hidden window. A wait pumps only the hidden window's messages, so
// events fire inside it and their handlers may call members that wait in
// turn; each wait has its own timer, and a timer of an outer wait that runs
// out inside an inner one ends the outer wait once the inner one is done.
#include "nxcomm_hub.h"

#include "hub_messages.h"
#include "hub_utf8.h"
#include "hubobj.h"

#include <algorithm>

namespace hub {

// Runs the hidden window's messages until done() holds, the timer runs out, the loop fails or the
// connection aborts. The condition is tested only after a message has been handled, so whatever
// makes it true must also post one to this window. A timeout of 0 sets no timer and waits without
// limit.
template <class Done>
NXCommHub::WaitEnd NXCommHub::Pump(Done done, DWORD timeoutMs, const char* what) {
  // The timer id comes from the nesting depth: the outermost wait uses kWaitTimerBase and one
  // nested in it kWaitTimerBase + 1. The frame lives on the stack, so every way out of the loop
  // must break and reach the pop_back below.
  WaitFrame frame{kWaitTimerBase + waits_.size(), false};
  waits_.push_back(&frame);
  if (timeoutMs) SetTimer(window_, frame.timer, timeoutMs, nullptr);
  WaitEnd end = WaitEnd::Done;
  while (!done()) {
    // Tested after done(), so a result that arrived together with the timeout still counts as
    // success.
    if (frame.expired) {
      end = WaitEnd::TimedOut;
      break;
    }
    MSG msg;
    BOOL got = GetMessage(&msg, window_, 0, 0);
    // GetMessage gives 0 for WM_QUIT, whatever the window filter, and -1 on error. Both end the
    // wait, but only the error is logged.
    if (got <= 0) {
      if (got < 0) HUB_ERROR(log_, LOG_Enabled, "Win32:%s: GetMessage() returned Error", what);
      end = WaitEnd::Failed;
      break;
    }
    if (msg.message == WM_TIMER) {
      // The timer may belong to an outer wait. Marking its frame lets that wait see the timeout
      // once control is back in its own loop, and killing the timer stops it from firing again.
      auto owner = std::find_if(waits_.begin(), waits_.end(), [&](WaitFrame* f) { return f->timer == msg.wParam; });
      if (owner != waits_.end()) {
        (*owner)->expired = true;
        KillTimer(window_, (*owner)->timer);
        continue;
      }
    }
    // The abort is dispatched before the wait ends, so the connection-lost event and the
    // disconnect have run by the time the caller sees the failure.
    DispatchMessage(&msg);
    if (msg.message == HUB_SOCKET_ABORT) {
      end = WaitEnd::Aborted;
      break;
    }
  }
  if (timeoutMs) KillTimer(window_, frame.timer);
  waits_.pop_back();
  return end;
}

// Waits until some response with this CSeq is queued, without taking it. False covers timeout,
// abort and failure; only a timeout sets *timedOut and an error here.
bool NXCommHub::WaitForResponse(std::uint32_t cseq, int timeoutSeconds, bool* timedOut) {
  *timedOut = false;
  waitingForResponse_ = true;
  // Seconds become milliseconds, so 30 gives 30000; zero or a negative value means no time limit.
  DWORD ms = timeoutSeconds > 0 ? static_cast<DWORD>(timeoutSeconds) * 1000 : 0;
  WaitEnd end = Pump([&] { return responses_.HasMessage(cseq); }, ms, "WaitForResponse");
  waitingForResponse_ = false;
  if (end == WaitEnd::TimedOut) {
    errors_.Set(CSE_Err, "WaitForResponse: Timed out waiting for a Response, ID=%d", static_cast<int>(cseq));
    *timedOut = true;
  }
  return end == WaitEnd::Done;
}

// Takes the queued response out of its slot and passes it to the transaction manager, which
// forgets the request if the status is final. The status is preset so that a missing response
// leaves a defined value. body may be null.
bool NXCommHub::ResponseReceived(std::uint32_t cseq, std::uint16_t* status, std::u16string* body) {
  *status = kStatusNoResponse;
  MessageParser response;
  if (!responses_.GetMsgByCSeqNumber(&response, cseq)) {
    errors_.Set(CSE_Err, "ResponseReceived(): No response available to transaction %d", static_cast<int>(cseq));
    return false;
  }
  transactions_.TakeResponse(response, status, body);
  return true;
}

// Repeats wait and take until a status reaches the minimum. With a minimum of 200, a 100 followed
// by a 200 takes two passes; with 100, the first pass is enough. The timeout starts afresh on each
// pass, so it limits the gap between responses and not the whole call.
std::uint16_t NXCommHub::WaitForFinalResponse(std::uint16_t minimum, std::uint32_t cseq, const char* request,
                                              std::u16string* body, int timeoutSeconds) {
  std::uint16_t status = kStatusNoResponse;
  do {
    bool timedOut = false;
    WaitForResponse(cseq, timeoutSeconds, &timedOut);
    if (timedOut) {
      errors_.Set(CSE_Err, "No response to %s Request, timed out after %d seconds", request, timeoutSeconds);
      // Once the wait is given up the request is forgotten, so it no longer takes up room in the
      // table of outstanding requests.
      transactions_.DeleteSentRequest(cseq);
      return kStatusTimedOut;
    }
    // Reached with nothing queued when the wait was aborted or failed rather than timed out.
    if (!responses_.HasMessage(cseq)) {
      errors_.Set(CSE_Err, "Error waiting for Response to %s Request", request);
      transactions_.DeleteSentRequest(cseq);
      return kStatusNoResponse;
    }
    ResponseReceived(cseq, &status, body);
    HUB_DETAIL(log_, "Status Code %03d returned for Command %d", status, static_cast<int>(cseq));
  } while (status < minimum);
  return status;
}

// Waits for a client message, with the timeout in tenths of a second, so 25 gives 2500 ms. The
// message stays in the queue for the caller to take.
bool NXCommHub::WaitForMessage(long timeout, bool* timedOut) {
  *timedOut = false;
  waitingForMessage_ = true;
  // The notification is what wakes the pump when a message comes in. It is switched off again
  // below, once the wait is over.
  messages_.SetNotifyWnd(window_);
  DWORD ms = timeout > 0 ? static_cast<DWORD>(timeout) * 100 : 0;
  WaitEnd end = Pump([&] { return !messages_.IsEmpty(); }, ms, "WaitForMessage");
  if (end == WaitEnd::TimedOut) {
    HUB_DETAIL(log_, "WaitForMessage: Timed out waiting for a Client Message");
    *timedOut = true;
  }
  messages_.SetNotifyWnd(0);
  waitingForMessage_ = false;
  return end == WaitEnd::Done;
}

// Waits until the chosen writer thread is running or stopped, as asked. The thread's ready or
// finished message wakes the pump, which then reads the state. The timeout is in tenths of a
// second.
bool NXCommHub::WaitForChildThread(int which, bool running, long timeout) {
  if (which != static_cast<int>(kClientWriter) && which != static_cast<int>(kServerWriter)) {
    errors_.Set(CSE_Err, "WaitForChildThread: Invalid Thread (%d) to wait on", which);
    return false;
  }
  auto state = [&] {
    return which == static_cast<int>(kClientWriter) ? clientList_.WriterRunning() : serverRunning_.load();
  };
  WaitEnd end = Pump([&] { return state() == running; }, static_cast<DWORD>(timeout) * 100, "WaitForChildThread");
  if (end == WaitEnd::TimedOut) {
    errors_.Set(CSE_Err, "WaitForChildThread(): Timed out waiting for child %s socket thread to be %s",
                which == static_cast<int>(kClientWriter) ? "client writer" : "server writer",
                running ? "activated" : "deactivated");
    return false;
  }
  return end == WaitEnd::Done;
}

// Handles what the socket threads post, on the object's own thread, whether it comes from an
// ordinary message loop or from Pump inside a wait.
void NXCommHub::OnHiddenWndUserMsg(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case HUB_SOCKET_ABORT:
      HUB_DETAIL(log_, "OnHiddenWndUserMsg: Socket Abort event received.");
      // The event fires before the disconnect, so its handler runs while the object has not yet
      // torn down the connection.
      if (connectionEvents_) events_.FireConnectionLost();
      DoHubServerDisconnect();
      return;
    case HUB_CLIENT_MSG_QUEUED:
      HUB_DETAIL(log_, "OnHiddenWndUserMsg: Client Message queued event received.");
      // With events off the message is left in the queue, where DoMsgGet finds it.
      if (!msgEventsEnabled_) return;
      if (!messages_.Dequeue(&last_)) {
        errors_.Set(CSE_Err, "Error dequeueing message during message event processing");
        return;
      }
      HUB_DETAIL(log_, "OnHiddenWndUserMsg: Firing Message Received Event Sender=%s Message=%s",
                 ToUtf8(last_.sender).c_str(), ToUtf8(last_.text).c_str());
      events_.FireMessageReceived(last_.text, last_.sender);
      return;
    // There is no work to do: its arrival alone makes GetMessage return, so that Pump tests its
    // condition again.
    case HUB_RESPONSE_QUEUED:
      HUB_DETAIL(log_, "OnHiddenWndUserMsg: Response Queued Event received.");
      return;
    case HUB_FINAL_RESPONSE:
      OnFinalResponse(static_cast<std::uint8_t>(wParam), static_cast<std::uint32_t>(lParam));
      return;
    case HUB_WRITER_READY:
    case HUB_WRITER_FINISHED:
      HUB_DETAIL(log_, message == HUB_WRITER_READY ? "OnHiddenWndUserMsg: %s Socket Writer thread ready."
                                                   : "OnHiddenWndUserMsg: %s Socket Writer thread finished.",
                 wParam == kClientWriter ? "Client" : "Server");
      return;
    default:
      errors_.Set(CSE_Err, "NH Event Handling: unknown event %d received.", static_cast<int>(message));
  }
}

// Completes a request that DoSemSetNoWait left queued. Success on a semaphore URI fires the
// acquired event; a Terminated status is passed over silently, since it is the normal end of a
// cancelled request.
void NXCommHub::OnFinalResponse(std::uint8_t method, std::uint32_t cseq) {
  HUB_DETAIL(log_, "OnHiddenWndUserMsg: Final Response Event received Method=%d CSeq=%d", method, static_cast<int>(cseq));
  if (!responses_.HasMessage(cseq)) {
    errors_.Set(CSE_Err, "NH Response Event received for Method=%d CSeq=%d, Request not found", method,
                static_cast<int>(cseq));
    return;
  }
  NXCHUri uri;
  // The URI has to be read before the response is taken, because taking a final response deletes
  // the transaction that holds it.
  if (!transactions_.GetRequestURI(method, cseq, &uri)) {
    errors_.Set(CSE_Err, "NH Response Event: Error retrieving URI for Queued Request (Method=%d CSeq=%d)", method,
                static_cast<int>(cseq));
    return;
  }
  std::uint16_t status = 0;
  if (!ResponseReceived(cseq, &status, nullptr)) return;
  if (status >= 200 && status < 300) {
    if (uri.Scheme() == SCHEME_SEMAPHORE) events_.FireSemaphoreAcquired(uri.Name());
    else
      errors_.Set(CSE_Err, "NH Response Event: Event for %s, Method=%d succeeded, don't know what to do with it",
                  uri.TextUtf8().c_str(), method);
  } else if (status != status::Terminated.code) {
    errors_.Set(CSE_Err, "NH Response Event: Response for %s is a %d failure (Method=%d, CSeq=%d)",
                uri.TextUtf8().c_str(), status, method, static_cast<int>(cseq));
  }
}

}  // namespace hub
