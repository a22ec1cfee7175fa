// The members that talk to the hub server: messages, network variables and
// network semaphores. Each checks its arguments, sends one request, waits
// for its final response and turns a failure status into the object's error.
#include "nxcomm_hub.h"

#include "hub_utf8.h"
#include "hubobj.h"

namespace hub {
namespace {

// The limit counts UTF-16 code units, as size() of a u16string does, so a character outside the
// basic plane counts as two, and the number of UTF-8 bytes sent can differ.
constexpr std::size_t kMaxTextUnits = kMessageTextUnits;

// Maps a failure status for DoSemClear, where 403 has a meaning of its own: the caller does not
// own the semaphore. Call it only with a status of 300 or more, since a success status would also
// come out as CSE_Err.
int failure_code(std::uint16_t status) {
  switch (status) {
    case 404: return CSE_NotFound;
    case 403: return CSE_NotOwner;
    default: return CSE_Err;
  }
}

// Builds the suffix that picks one element of a variable: index 3 gives "(3)", so element 3 of X
// is addressed as X(3). The callers refuse zero and negative indexes first.
std::u16string subscript(long index) { return FromUtf8("(" + std::to_string(index) + ")"); }

}  // namespace

// Posts the text to the named client's URI, with the object's own name as the second URI, and
// blocks until a response of 200 or more arrives. Nothing is returned: the outcome is read from
// errors_, and each early return has set it or relies on ValidateName having refused the name.
void NXCommHub::DoMsgSend(const std::u16string& name, const std::u16string& text, int priority) {
  if (!ValidateName(name, "DoMsgSend", "Instance")) return;
  std::string n8 = ToUtf8(name);
  if (text.empty()) {
    errors_.Set(CSE_BadPar, "DoMsgSend(%s): Cannot send an empty message", n8.c_str());
    return;
  }
  // Name and text share one limit, so a longer recipient name leaves less room for the message.
  if (name.size() + text.size() > kMaxTextUnits) {
    errors_.Set(CSE_BadPar, "DoMsgSend(%s): Message too long (%d). %s must be at most %d characters", n8.c_str(),
                static_cast<int>(name.size() + text.size()), "Length of InstanceName plus Length of Message",
                static_cast<int>(kMaxTextUnits));
    return;
  }
  if (!IsConnectedToServer()) {
    errors_.Set(CSE_NoInit, "DoMsgSend(%s): client not connected to server", n8.c_str());
    return;
  }
  std::uint32_t cseq = transactions_.NextCSeq();
  NXCHRequest post(METHOD_POST, Uri(SCHEME_CLIENT, name), Uri(SCHEME_CLIENT, ownName_), cseq, ToUtf8(text),
                   static_cast<std::uint8_t>(priority), CONTENT_TEXT, kVersionTag, log_);
  if (!Send(post)) {
    errors_.Set(CSE_Err, "DoMsgSend(%s): error sending Post Request", n8.c_str());
    return;
  }
  // The minimum of 200 makes the wait pass over provisional responses, so the status tested below
  // is a final one or one of the codes the wait returns when it fails.
  std::uint16_t status = WaitForFinalResponse(200, cseq, "DoMsgSend", nullptr, settings_.responseTimeout);
  if (status >= 300)
    errors_.Set(status == 404 ? CSE_NotFound : CSE_Err, "DoMsgSend(%s): Received %d failure response from server",
                n8.c_str(), status);
}

// Takes the oldest work from messages_ into last_, waiting if the queue is empty. The timeout is
// in tenths of a second: 25 waits up to 2500 ms, and 0 only looks and returns at once. An empty
// queue gives CSE_NotFound through the result alone, without setting the object's error, because
// finding nothing is an ordinary outcome.
void NXCommHub::DoMsgGet(long timeout, long* result) {
  if (!IsConnectedToServer()) {
    *result = errors_.Set(CSE_NoInit, "DoMsgGet(): Not Connected to the Server");
    return;
  }
  // With events on, the hidden window's handler dequeues from this same queue, so a waiting call
  // would compete with it for each message.
  if (msgEventsEnabled_) {
    *result = errors_.Set(CSE_Illegal, "DoMsgGet(%s) cannot be invoked when Message Events are enabled",
                          QueueName8().c_str());
    return;
  }
  if (timeout < 0) {
    *result = errors_.Set(CSE_BadPar, "DoMsgGet(%s) Invalid timeout parameter %ld (negative)", QueueName8().c_str(), timeout);
    return;
  }
  // The wait pumps window messages, so an event handler can call this method again while the outer
  // call is still waiting. The flag refuses that second wait.
  if (waitingForMessage_) {
    *result = errors_.Set(CSE_Waiting, "DoMsgGet(%s) already waiting for a message", QueueName8().c_str());
    return;
  }
  if (messages_.IsEmpty()) {
    if (timeout == 0) {
      *result = CSE_NotFound;
      return;
    }
    // The return value of WaitForMessage is not needed here: a timeout shows in the flag, and an
    // aborted or failed wait shows below as a queue that is still empty.
    bool timedOut = false;
    WaitForMessage(timeout, &timedOut);
    if (timedOut) {
      HUB_DETAIL(log_, "DoMsgGet(%s): Timed out after %ld msecs waiting for message", QueueName8().c_str(), timeout * 100);
      *result = CSE_NotFound;
      return;
    }
    if (messages_.IsEmpty()) {
      *result = CSE_Err;
      return;
    }
  }
  // last_ is shared with the message event path, so it holds the latest message whichever way it
  // was delivered.
  if (!messages_.Dequeue(&last_)) {
    *result = errors_.Set(CSE_Err, "DoMsgGet(); Error dequeueing message for client %s", QueueName8().c_str());
    return;
  }
  HUB_DETAIL(log_, "DoMsgGet: Last Message Received: MsgSender=%s MsgString=%s", ToUtf8(last_.sender).c_str(),
             ToUtf8(last_.text).c_str());
  *result = 0;
}

// Creates a variable with elements 1 to count by sending a PUT whose URI carries the range. The
// count is checked before the name, so a call with both wrong reports the count.
void NXCommHub::DoVarDim(const std::u16string& name, long count) {
  std::string n8 = ToUtf8(name);
  if (count <= 0) {
    errors_.Set(CSE_BadPar, "DoVarDim(%s): Invalid Number of Values %ld", n8.c_str(), count);
    return;
  }
  if (!ValidateName(name, "DoVarDim", "Variable")) return;
  if (!IsConnectedToServer()) {
    errors_.Set(CSE_NoInit, "DoVarDim(%s): No Connection Exists to server", n8.c_str());
    return;
  }
  NXCHUri uri = Uri(SCHEME_VAR, name);
  // A count of 5 turns the name X into X(1-5); DoVarGet and DoVarSet then address single elements
  // as X(1) to X(5).
  uri.AppendToName(FromUtf8("(1-" + std::to_string(count) + ")"));
  std::uint32_t cseq = transactions_.NextCSeq();
  if (!Send(NXCHRequest(METHOD_PUT, uri, NXCHUri(), cseq, {}, PRIORITY_NORMAL, CONTENT_TEXT, kVersionTag, log_))) {
    errors_.Set(CSE_Err, "DoVarDim(%s) error sending Request to Server", n8.c_str());
    return;
  }
  std::uint16_t status = WaitForFinalResponse(200, cseq, "VarDim", nullptr, settings_.responseTimeout);
  // 409 is the conflict status and is reported as CSE_NotUnique, apart from other failures, so a
  // caller can tell an existing name from a server error.
  if (status >= 300)
    errors_.Set(status == 409 ? CSE_NotUnique : CSE_Err, "VarDim(%s): Received %d failure from server", n8.c_str(), status);
}

// Reads one element, counted from 1, with a GET on name(index). The caller's value is written only
// after a status below 300, so it keeps its old content on every failure.
void NXCommHub::DoVarGet(const std::u16string& name, long index, std::u16string* value) {
  if (!ValidateName(name, "DoVarGet", "Variable")) return;
  std::string n8 = ToUtf8(name);
  if (index <= 0) {
    errors_.Set(CSE_BadPar, "DoVarGet(%s):Invalid Variable Index %ld", n8.c_str(), index);
    return;
  }
  if (!IsConnectedToServer()) {
    errors_.Set(CSE_NoInit, "DoVarGet(%s): No Connection Exists to server", n8.c_str());
    return;
  }
  NXCHUri uri = Uri(SCHEME_VAR, name);
  uri.AppendToName(subscript(index));
  std::uint32_t cseq = transactions_.NextCSeq();
  if (!Send(NXCHRequest(METHOD_GET, uri, NXCHUri(), cseq, {}, PRIORITY_NORMAL, CONTENT_TEXT, kVersionTag, log_))) {
    errors_.Set(CSE_Err, "DoVarGet(%s) error sending Request to Server", n8.c_str());
    return;
  }
  // Each response taken during the wait overwrites this text, so after a provisional response it
  // ends up holding the final one's body.
  std::u16string body;
  std::uint16_t status = WaitForFinalResponse(200, cseq, "VarGet", &body, settings_.responseTimeout);
  if (status >= 300) {
    errors_.Set(status == 404 ? CSE_NotFound : CSE_Err, "DoVarGet(%s) Received %d failure from server", n8.c_str(), status);
    return;
  }
  *value = body;
  HUB_DETAIL(log_, "DoVarGet(%s) Completed Successfully. Value='%s'", n8.c_str(), ToUtf8(body).c_str());
}

// Writes one element with a POST on name(index), the same URI that DoVarGet reads. The body
// carries a closing null byte, which the length check has to count.
void NXCommHub::DoVarSet(const std::u16string& name, const std::u16string& value, long index) {
  if (!ValidateName(name, "DoVarSet", "Variable")) return;
  std::string n8 = ToUtf8(name);
  if (index <= 0) {
    errors_.Set(CSE_BadPar, "DoVarSet(%s): Invalid Variable Index %ld", n8.c_str(), index);
    return;
  }
  // A name of 10 units and a value of 20 count as 31, the extra one being the terminator. An empty
  // value is accepted here, unlike an empty text in DoMsgSend.
  if (name.size() + value.size() + 1 > kMaxTextUnits) {
    errors_.Set(CSE_BadPar, "DoVarSet(%s): Message too long (%d). %s must be at most %d characters", n8.c_str(),
                static_cast<int>(name.size() + value.size() + 1),
                "Length of Variable Name plus Length of Variable Value (plus null terminator)",
                static_cast<int>(kMaxTextUnits));
    return;
  }
  if (!IsConnectedToServer()) {
    errors_.Set(CSE_NoInit, "DoVarSet(%s): No Connection Exists to server", n8.c_str());
    return;
  }
  NXCHUri uri = Uri(SCHEME_VAR, name);
  uri.AppendToName(subscript(index));
  std::string body = ToUtf8(value);
  // The terminator is added after the conversion to UTF-8, so it is exactly one byte and part of
  // the body's length.
  body.push_back('\0');
  std::uint32_t cseq = transactions_.NextCSeq();
  if (!Send(NXCHRequest(METHOD_POST, uri, NXCHUri(), cseq, body, PRIORITY_NORMAL, CONTENT_TEXT, kVersionTag, log_))) {
    errors_.Set(CSE_Err, "DoVarSet(%s) error sending Request to Server", n8.c_str());
    return;
  }
  std::uint16_t status = WaitForFinalResponse(200, cseq, "VarSet", nullptr, settings_.responseTimeout);
  if (status >= 300) {
    errors_.Set(status == 404 ? CSE_NotFound : CSE_Err, "DoVarSet(%s) Received %d failure from server", n8.c_str(), status);
    return;
  }
  HUB_DETAIL(log_, "VarSet(%s) Completed Successfully", n8.c_str());
}

// Asks for the semaphore with a GET and blocks until the server gives a final answer. A queued
// answer is below 200, so the wait goes on through it. The wait is bounded by semaphoreMaxWait
// rather than the usual response timeout, because another holder may keep the semaphore for long.
void NXCommHub::DoSemSetWait(const std::u16string& name) {
  if (!ValidateName(name, "DoSemSetWait", "Semaphore")) return;
  std::string n8 = ToUtf8(name);
  if (!IsConnectedToServer()) {
    errors_.Set(CSE_NoInit, "DoSemSetWait(%s): No Connection Exists to server", n8.c_str());
    return;
  }
  if (msgEventsEnabled_) {
    errors_.Set(CSE_Illegal, "DoSemSetWait(%s) cannot be invoked when Message Events are enabled", QueueName8().c_str());
    return;
  }
  // An event handler running inside another member's wait could reach this point; a long semaphore
  // wait nested there would hold up the outer call.
  if (waitingForResponse_) {
    errors_.Set(CSE_Waiting, "DoSemSetWait(%s) already waiting for another method to complete", QueueName8().c_str());
    return;
  }
  std::uint32_t cseq = transactions_.NextCSeq();
  if (!Send(NXCHRequest(METHOD_GET, Uri(SCHEME_SEMAPHORE, name), NXCHUri(), cseq, {}, PRIORITY_NORMAL, CONTENT_TEXT,
                        kVersionTag, log_))) {
    errors_.Set(CSE_Err, "DoSemSetWait(%s): error sending Get Request", n8.c_str());
    return;
  }
  std::uint16_t status = WaitForFinalResponse(200, cseq, "DoSemSetWait", nullptr, settings_.semaphoreMaxWait);
  // A 409 here means this client is already waiting for the semaphore, which differs from the
  // not-unique meaning DoVarDim gives the same status.
  if (status == 409)
    errors_.Set(CSE_AlreadySet, "DoSemSetWait(%s): Already waiting for the %s Semaphore", QueueName8().c_str(), n8.c_str());
  else if (status >= 300)
    errors_.Set(CSE_Err, "DoSemSetWait(%s): Received %d failure response from the server", n8.c_str(), status);
  else
    HUB_DETAIL(log_, "DoSemSetWait(%s) was successful", n8.c_str());
}

// Asks for the semaphore without waiting for it to become free. A success at once sets *acquired;
// a queued answer leaves it false and the request outstanding, and the later final response
// reaches OnFinalResponse, which fires the acquired event. DoSemAbortWait can withdraw the request
// in between.
void NXCommHub::DoSemSetNoWait(const std::u16string& name, bool* acquired) {
  if (!ValidateName(name, "DoSemSetNoWait", "Semaphore")) return;
  std::string n8 = ToUtf8(name);
  *acquired = false;
  if (!IsConnectedToServer()) {
    errors_.Set(CSE_NoInit, "DoSemSetNoWait(%s): No Connection Exists to server", n8.c_str());
    return;
  }
  NXCHUri uri = Uri(SCHEME_SEMAPHORE, name);
  std::uint32_t outstanding = 0;
  // DoSemAbortWait finds its target by URI and method alone, so two outstanding GETs for one
  // semaphore could not be told apart.
  if (transactions_.GetAssignedCSeqNumber(uri, METHOD_GET, &outstanding)) {
    errors_.Set(CSE_AlreadySet, "DoSemSetNoWait(%s): Another GET request already outstanding for this semaphore", n8.c_str());
    return;
  }
  std::uint32_t cseq = transactions_.NextCSeq();
  if (!Send(NXCHRequest(METHOD_GET, uri, NXCHUri(), cseq, {}, PRIORITY_NORMAL, CONTENT_TEXT, kVersionTag, log_))) {
    errors_.Set(CSE_Err, "DoSemSetNoWait(%s): error sending Get Request", n8.c_str());
    return;
  }
  // The minimum of 100 lets a provisional answer end the wait. With 200 the call would block until
  // the semaphore was granted.
  std::uint16_t status = WaitForFinalResponse(100, cseq, "DoSemSetNoWait", nullptr, settings_.responseTimeout);
  if (status >= 200 && status < 300) {
    HUB_DETAIL(log_, "DoSemSetNoWait(%s): Received Success Response %d", n8.c_str(), status);
    *acquired = true;
    return;
  }
  if (status >= 300) {
    errors_.Set(CSE_Err, "DoSemSetNoWait(%s): Received %d failure response", n8.c_str(), status);
    return;
  }
  if (status == status::Queued.code) {
    HUB_DETAIL(log_, "DoSemSetNoWait(%s): Received Queued Response %d", n8.c_str(), status);
    // The window is set before the CSeq is watched, so that a final response to a watched request
    // has somewhere to be announced.
    responses_.SetFinalNotifyWnd(window_);
    responses_.WatchCSeq(cseq);
    // The final response may have been queued after the provisional one was taken but before the
    // watch began, when it would not have been announced. Looking once more after the watch starts
    // closes that gap, and the result is then given directly through *acquired.
    if (responses_.HasMessage(cseq)) {
      std::uint16_t final = 0;
      ResponseReceived(cseq, &final, nullptr);
      HUB_DETAIL(log_, "DoSemSetNoWait(%s): Received %03d response for queued semaphore", n8.c_str(), final);
      responses_.UnwatchCSeq(cseq);
      if (final >= 200 && final < 300) *acquired = true;
      else if (final >= 300) errors_.Set(CSE_Err, "DoSemSetNoWait(%s): Received %d failure response", n8.c_str(), final);
      return;
    }
  }
  HUB_DETAIL(log_, "DoSemSetNoWait(%s): Received Provisional Response %d", n8.c_str(), status);
}

// Withdraws an outstanding DoSemSetNoWait request in two steps: a CANCEL with its own CSeq gets
// its own response, and then the original GET is expected to end with the Terminated status. Both
// have to be consumed, or the GET would stay in the transaction table and block the next request
// for this semaphore.
void NXCommHub::DoSemAbortWait(const std::u16string& name) {
  if (!ValidateName(name, "DoSemAbortWait", "Semaphore")) return;
  std::string n8 = ToUtf8(name);
  if (!IsConnectedToServer()) {
    errors_.Set(CSE_NoInit, "DoSemAbortWait(%s): No connection exists to server", n8.c_str());
    return;
  }
  NXCHUri uri = Uri(SCHEME_SEMAPHORE, name);
  std::uint32_t get = 0;
  if (!transactions_.GetAssignedCSeqNumber(uri, METHOD_GET, &get)) {
    errors_.Set(CSE_NotWaiting, "DoSemAbortWait(%s): No outstanding SemSetNoWait request", n8.c_str());
    return;
  }
  std::uint32_t cseq = transactions_.NextCSeq();
  // The connection pointer stays valid during the call because the temporary owner lives to the
  // end of the full expression. A null pointer is refused by CancelSentRequest and ends up as the
  // error below.
  if (!transactions_.CancelSentRequest(cseq, get, clientList_.GetConnection(connectionName_).get())) {
    errors_.Set(CSE_Err, "DoSemAbortWait(%s) error sending a cancel for SemSetNoWait request", n8.c_str());
    return;
  }
  std::uint16_t status = WaitForFinalResponse(200, cseq, "DoSemAbortWait", nullptr, settings_.responseTimeout);
  // The server no longer knows the GET. This is logged and not reported as an error, and it must
  // be tested before the general failure check.
  if (status == status::NoTransaction.code) {
    HUB_DETAIL(log_, "DoSemAbortWait(%s): Could not cancel SemSetNoWait Request ID %d, doesn't exist at server",
               n8.c_str(), static_cast<int>(get));
    return;
  }
  if (status >= 300) {
    errors_.Set(status == 404 ? CSE_NotFound : CSE_Err, "DoSemAbortWait(%s): Failed to cancel SetSetNoWait; Return Code=%d",
                n8.c_str(), status);
    return;
  }
  HUB_DETAIL(log_, "DoSemAbortWait(%s): Successfully cancelled SemSetNoWait, request ID=%d", n8.c_str(), static_cast<int>(get));
  std::uint32_t still = 0;
  // The wait for the CANCEL's response dispatches window messages, so the GET's final response may
  // already have been handled as an event and its transaction removed. In that case there is
  // nothing left to wait for.
  if (!transactions_.GetAssignedCSeqNumber(uri, METHOD_GET, &still)) {
    HUB_DETAIL(log_, "DoSemAbortWait(%s): No outstanding SemSetNoWait request after Cancel", n8.c_str());
    return;
  }
  // Ends the watch first, so that the GET's final response is left for the wait below instead of
  // being announced as an event.
  responses_.UnwatchCSeq(get);
  std::uint16_t ended = WaitForFinalResponse(200, get, "DoSemAbortWait", nullptr, settings_.responseTimeout);
  if (ended == status::Terminated.code)
    HUB_DETAIL(log_, "DoSemAbortWait(%s): Cancel of SemSetNoWait request complete", n8.c_str());
  else
    errors_.Set(CSE_Err, "DoSemAbortWait(%s): Unexpected %d error when cancelling SemSetNoWait request", n8.c_str(), ended);
}

// Releases the semaphore with a PUT on the same URI that the GET acquires. It is the one semaphore
// call here that tells CSE_NotOwner and CSE_NotFound apart through failure_code.
void NXCommHub::DoSemClear(const std::u16string& name) {
  if (!ValidateName(name, "DoSemClear", "Semaphore")) return;
  std::string n8 = ToUtf8(name);
  if (!IsConnectedToServer()) {
    errors_.Set(CSE_NoInit, "DoSemClear(%s): No Connection Exists to server", n8.c_str());
    return;
  }
  std::uint32_t cseq = transactions_.NextCSeq();
  if (!Send(NXCHRequest(METHOD_PUT, Uri(SCHEME_SEMAPHORE, name), NXCHUri(), cseq, {}, PRIORITY_NORMAL, CONTENT_TEXT,
                        kVersionTag, log_))) {
    errors_.Set(CSE_Err, "DoSemClear(%s): error sending Put Request", n8.c_str());
    return;
  }
  std::uint16_t status = WaitForFinalResponse(200, cseq, "DoSemClear", nullptr, settings_.responseTimeout);
  if (status >= 300)
    errors_.Set(failure_code(status), "DoSemClear(%s): Received %d failure response from server", n8.c_str(), status);
}

}  // namespace hub
