/*
 * Numbers requests and remembers each one sent, by CSeq, until its final response arrives or it is
 * given up. SendRequest records the method and URI before sending, and TakeResponse removes the
 * entry on a status of 200 or more. In between, a request can be found by URI and method, or
 * cancelled by number. Initialize must run first, as sending and cancelling are refused without
 * it.
 */
#include "transaction_mgr.h"

#include <algorithm>
#include <chrono>
#include <random>

namespace hub {
namespace {

// The draws behind the first number stay small, so numbers do not wrap.
constexpr std::uint32_t kDrawRange = 32768;

}  // namespace

void TransactionMgr::Initialize(HubLog* log, int instanceSlot) {
  log_ = log;
  initialized_ = true;
  auto seed = static_cast<std::uint32_t>(std::chrono::system_clock::now().time_since_epoch().count());
  std::mt19937 rng(seed);
  std::uint32_t r = 0;
  // Each instance slot takes a later draw of the sequence, so instances seeded in the same clock
  // tick can still start from different numbers. A slot of zero or less counts as 1.
  for (int i = 0; i < std::max(instanceSlot, 1); ++i) r = rng() % kDrawRange;
  // With r = 12345 this gives (5 + 1) * 12346 = 74076. The result lies between 1, for r = 0, and
  // 327600, for r = 32759, so it is not zero.
  next_ = (r % 10 + 1) * (r + 1);
}

// Skips 0 after a wrap, because the response queue uses a CSeq of 0 to mark a free slot.
std::uint32_t TransactionMgr::NextCSeq() {
  if (next_ == 0) next_ = 1;
  return next_++;
}

// Records a request unless the table is full or the number is already in use; emplace leaves an
// existing entry unchanged.
bool TransactionMgr::Keep(std::uint32_t cseq, std::uint8_t method, const NXCHUri& uri) {
  std::lock_guard lock(mu_);
  if (sent_.size() >= static_cast<std::size_t>(kMaxOutstandingRequests)) {
    HUB_ERROR(log_, LOG_Enabled, "Transaction Manager Outstanding Transactions Queue is Full! Dropping Request");
    return false;
  }
  if (!sent_.emplace(cseq, Sent{method, uri}).second) {
    HUB_ERROR(log_, LOG_Enabled, "Attempting to Send a request with a duplication CSeq number %d", static_cast<int>(cseq));
    return false;
  }
  return true;
}

bool TransactionMgr::SendRequest(const NXCHRequest& request, OutboundFifo* connection) {
  if (!initialized_ || !connection) {
    HUB_ERROR(log_, LOG_Enabled, "SendRequest: TransactionMgr is not initialized");
    return false;
  }
  // Recorded before it is sent, so that even a very quick response finds its transaction. A
  // request that cannot be recorded is not sent.
  if (!Keep(request.CSeq(), request.Method(), request.RequestUri())) return false;
  return request.Send(*connection);
}

// Looks through the requests by content, since callers know the semaphore and not the number its
// GET was given. *cseq is written only on a match.
bool TransactionMgr::GetAssignedCSeqNumber(const NXCHUri& uri, std::uint8_t method, std::uint32_t* cseq) {
  std::lock_guard lock(mu_);
  for (const auto& [n, s] : sent_) {
    if (s.method == method && s.uri == uri) {
      *cseq = n;
      return true;
    }
  }
  HUB_DETAIL(log_, "Could not find Command Sequence for Method %d URI=%s in TransactionMgr", method,
             uri.TextUtf8().c_str());
  return false;
}

int TransactionMgr::GetNumTransactionsQueued() {
  std::lock_guard lock(mu_);
  return static_cast<int>(sent_.size());
}

bool TransactionMgr::GetRequestURI(std::uint8_t method, std::uint32_t cseq, NXCHUri* uri) {
  std::lock_guard lock(mu_);
  auto it = sent_.find(cseq);
  if (it == sent_.end()) {
    HUB_ERROR(log_, LOG_Enabled, "GetRequestURI Could not find a transaction with CSeqNumber=%d", static_cast<int>(cseq));
    return false;
  }
  // The method is checked as well as the number, so an event that names the wrong method does not
  // get another request's URI.
  if (it->second.method != method) {
    HUB_ERROR(log_, LOG_Enabled, "GetRequestURI: Requested URI for Method %d Found Method %d", method, it->second.method);
    return false;
  }
  *uri = it->second.uri;
  return true;
}

bool TransactionMgr::DeleteSentRequest(std::uint32_t cseq) {
  std::lock_guard lock(mu_);
  if (sent_.erase(cseq)) return true;
  HUB_WARNING(log_, LOG_Enabled, "Request to Delete Transaction %d failed -- doesn't exist", static_cast<int>(cseq));
  return false;
}

// Sends a CANCEL to the URI of the earlier request, under a CSeq of its own. The cancelled request
// stays recorded, because its own final response is still to come.
bool TransactionMgr::CancelSentRequest(std::uint32_t newCSeq, std::uint32_t cancelled, OutboundFifo* connection) {
  if (!initialized_ || !connection) {
    HUB_ERROR(log_, LOG_Enabled, "CancelSentRequest: TransactionMgr is not initialized");
    return false;
  }
  Sent target;
  {
    std::lock_guard lock(mu_);
    auto it = sent_.find(cancelled);
    if (it == sent_.end()) {
      HUB_WARNING(log_, LOG_Enabled, "Request to Cancel Transaction %d failed -- doesn't exist", static_cast<int>(cancelled));
      return false;
    }
    // Copied so that the lock can be released before SendRequest, whose Keep takes it again.
    target = it->second;
  }
  if (target.method == METHOD_CANCEL) {
    HUB_ERROR(log_, LOG_Enabled, "Cannot Cancel a Cancel method");
    return false;
  }
  if (target.method == METHOD_UNKNOWN) {
    HUB_ERROR(log_, LOG_Enabled, "Cannot Cancel an Unknown method");
    return false;
  }
  // The body names what to cancel as method name, space and number, so it ends in " 41" for
  // request 41.
  std::string body = std::string(MethodName(target.method)) + " " + std::to_string(cancelled);
  NXCHRequest cancel(METHOD_CANCEL, target.uri, NXCHUri(), newCSeq, body, PRIORITY_NORMAL, CONTENT_TEXT,
                     kVersionTag, log_);
  return SendRequest(cancel, connection);
}

void TransactionMgr::TakeResponse(const MessageParser& response, std::uint16_t* status, std::u16string* body) {
  *status = response.status;
  if (body) *body = response.message.text;
  // A provisional response keeps the entry, so the final one can still be matched to its request.
  if (response.status >= 200) DeleteSentRequest(response.cseq);
}

}  // namespace hub
