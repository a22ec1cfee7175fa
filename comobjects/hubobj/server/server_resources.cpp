/*
 * Serves registrations, client-to-client messages, variables and semaphores. HandleRequest chooses
 * by the URI's scheme, and the handler's status becomes the one response sent for the request. A
 * forwarded POST is answered twice: at once by that status, and later by the destination's final
 * answer through HandleClientResponse. Variables and semaphores have a mutex each, held for the
 * whole operation, and the helpers working on a single variable or semaphore rely on the caller
 * holding it. A semaphore changing hands is announced by answering the new owner's earlier GET.
 */
#include "server_resources.h"

#include "hub_utf8.h"
#include "nxch_message.h"


namespace hub {
namespace {

// Widens char by char without decoding, which is enough for the ASCII subscripts built in this
// code.
std::u16string u16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

void send_response(HubConnection& conn, Status status, std::uint8_t method, std::uint32_t cseq,
                   HubLog* log, std::string_view body = {}) {
  NXCHResponse r(status, method, cseq, body, CONTENT_TEXT, kVersionTag, log);
  r.Send(conn);
}

// The digits of s from pos up to ')'; false unless they end with ')'.
bool read_bound(const std::u16string& s, std::size_t pos, std::uint32_t* value) {
  std::uint64_t v = 0;
  std::size_t digits = 0;
  for (; pos < s.size() && s[pos] >= u'0' && s[pos] <= u'9'; ++pos, ++digits) {
    v = v * 10 + static_cast<unsigned>(s[pos] - u'0');
    // Checked after each digit, so v stays far below the 64-bit limit: 4294967295 is accepted and
    // 4294967296 is refused at its last digit.
    if (v > 0xFFFFFFFFull) return false;
  }
  if (!digits || pos >= s.size() || s[pos] != u')') return false;
  *value = static_cast<std::uint32_t>(v);
  return true;
}

// "(1-N)" from the last '(': *written is N as written, *n the size (an
// upper bound of 0 counts as 1).
bool has_subscript_range(const std::u16string& name, std::uint32_t* written, std::uint32_t* n, HubLog* log) {
  std::size_t open = name.rfind(u'(');
  // The npos test must come first, since compare throws for a position beyond the end. For
  // "data(1-10)" open is 4 and the bound is read from position 7.
  if (open == std::u16string::npos || name.compare(open, 3, u"(1-") != 0) return false;
  if (!read_bound(name, open + 3, written)) return false;
  *n = *written;
  if (*n == 0) {
    HUB_DETAIL(log, "ServerResourceMgr::HasSubscriptRange: UpperBound of '0' set to '1'");
    *n = 1;
  }
  return true;
}

bool has_subscript(const std::u16string& name, std::uint32_t* i) {
  std::size_t open = name.rfind(u'(');
  // "data(3)" gives 3, while "data(1-3)" fails because '-' and not ')' follows the first digits.
  return open != std::u16string::npos && read_bound(name, open + 1, i);
}

// The units of a body's text, for the log: the server forwards bodies
// without decoding them.
int text_units(std::string_view body) {
  std::u16string text;
  BodyText(text, body);
  return static_cast<int>(text.size());
}

std::u16string owner_text(const SemaphoreOwner& o) { return o.name.empty() ? u"None" : o.name; }

}  // namespace

ServerResourceMgr& ServerResourceMgr::Shared() {
  static auto* shared = new ServerResourceMgr;
  return *shared;
}

void ServerResourceMgr::HandleRegister(HubConnection& conn, const MessageParser& m, HubLog* log) {
  const std::u16string& name = m.contact.Name();
  Status status = status::Ok;
  std::string body;
  if (m.contact.Scheme() != SCHEME_CLIENT || name.empty()) {
    status = status::InvalidContact;
  } else {
    bool unique = false;
    // Also reports not unique when the connection is no longer in the table, so that case is
    // answered with Conflict too.
    connections_.RegisterConnection(conn, name, &unique);
    if (!unique) status = status::Conflict;
    else body = std::to_string(connections_.GetConnectionCount());
  }
  // Sent before the owner scan, so the client hears that it is registered before it receives any
  // grants.
  send_response(conn, status, m.AnswerMethod(), m.cseq, log, body);
  if (status.code == status::Ok.code) NotifyOwnerScan(conn, name, log);
}

void ServerResourceMgr::HandleRequest(HubConnection& conn, const MessageParser& m, std::string_view raw,
                                      HubLog* log) {
  Status status = status::Ok;
  std::u16string value;
  switch (m.requestUri.Scheme()) {
    case SCHEME_CLIENT:
      // Client URIs take only POST here, and any other method gets BadClientUri.
      status = m.method == METHOD_POST ? RouteClientToClientMessage(conn, m, raw, log) : status::BadClientUri;
      break;
    case SCHEME_VAR: status = HandleVariableRequest(m, &value, log); break;
    case SCHEME_SEMAPHORE: status = HandleSemaphoreRequest(conn, m, log); break;
    default: status = status::BadRequestUri;
  }
  // Only a successful GET of a variable carries a body; the other answers are a bare status.
  std::string body = m.method == METHOD_GET && m.requestUri.Scheme() == SCHEME_VAR && status.code == 200
                         ? ToUtf8(value)
                         : std::string();
  send_response(conn, status, m.AnswerMethod(), m.cseq, log, body);
}

Status ServerResourceMgr::RouteClientToClientMessage(HubConnection& conn, const MessageParser& m,
                                                     std::string_view raw, HubLog* log) {
  // dest refers to this thread's remembered look-up by name, so there must be no other FindByName
  // on this thread before its last use below.
  const ConnectionPtr& dest = connections_.FindByName(m.requestUri.Name());
  if (!dest) return status::NotFound;
  std::uint64_t replaced = 0;
  // Filed before the send: another server's thread may read the answer as soon as the message is
  // out, and Take must find the sender by then.
  if (!forwards_.Remember(dest->Id(), m.cseq, conn.Id(), &replaced)) {
    HUB_WARNING(log, LOG_Detailed, "Client %s holds %d unanswered messages: refusing another",
                m.requestUri.TextUtf8().c_str(), static_cast<int>(ForwardTable::kMaxPerDestination));
    return status::QueueFull;
  }
  HUB_DETAIL(log, "Routing %d-character Client-To-Client Message From %s To %s", text_units(m.Body(raw)),
             ToUtf8(m.contact.Name()).c_str(), m.requestUri.TextUtf8().c_str());
  // Any priority other than normal goes out as urgent.
  NXCHRequestBytes forward(m.method, m.requestUri, m.contact, m.cseq, m.Body(raw),
                           m.priority != PRIORITY_NORMAL ? PRIORITY_URGENT : PRIORITY_NORMAL, m.contentType,
                           m.version, log);
  // Acknowledged only once the destination's queue holds it; what it has no
  // room for is refused now and leaves nothing behind.
  if (!forward.Send(*dest)) {
    // Puts back the sender of an earlier POST with the same CSeq, if this one had displaced it.
    forwards_.Withdraw(dest->Id(), m.cseq, replaced);
    return status::QueueFull;
  }
  return status::Trying;
}

void ServerResourceMgr::HandleClientResponse(HubConnection& conn, const MessageParser& m, HubLog* log) {
  // Only POSTs are forwarded to clients, so an answer to another method has no sender to go to.
  if (m.cseqMethod != METHOD_POST) {
    HUB_WARNING(log, LOG_Detailed, "Dropping unknown response from Socket %d (Status=%d CSeqMethod=%s, CSeqNo=%d)",
                conn.SocketNumber(), m.status, MethodLogName(m.cseqMethod), static_cast<int>(m.cseq));
    return;
  }
  // A provisional answer must leave the entry in place: Take would remove it, and the final answer
  // would then find no sender.
  if (m.status < 200) {
    HUB_DETAIL(log, "Provisional Response from Destination Client on Socket %d", conn.SocketNumber());
    return;
  }
  // The key includes the answering connection, so a client can only answer messages that were
  // forwarded to it.
  std::uint64_t origin = forwards_.Take(conn.Id(), m.cseq);
  // Null when nothing was filed under this CSeq or when the sender has disconnected since.
  HubConnection* to = origin ? connections_.FindById(origin).get() : nullptr;
  if (!to) {
    HUB_WARNING(log, LOG_Enabled, "No originator found to forward client-to-client final response");
    return;
  }
  // The sender gets the status, reason and CSeq of the answer; a body is not passed on.
  send_response(*to, Status{m.status, m.reason.c_str()}, METHOD_POST, m.cseq, log);
}

void ServerResourceMgr::SetVariableLimits(const VariableLimits& limits) {
  std::lock_guard lock(variablesMu_);
  // Later requests are measured against the new limits; variables already stored are not dropped.
  variableLimits_ = limits;
}

std::size_t ServerResourceMgr::VariableBytes() {
  std::lock_guard lock(variablesMu_);
  return variableBytes_;
}

// Creates the variable, or sets every element of the one there; a value set
// on many elements is held once.
Status ServerResourceMgr::PutVariable(const NXCHUri& uri, std::uint32_t n, const MessageParser& m) {
  const bool hasBody = m.contentLength > 0;
  const std::size_t units = hasBody ? m.message.text.size() : 0;
  // This limit applies to the bytes received, whereas the total below counts two bytes for each
  // UTF-16 unit.
  if (hasBody && static_cast<std::size_t>(m.contentLength) > variableLimits_.valueBytes) return status::TooBig;
  auto it = variables_.find(uri.Name());
  if (it != variables_.end()) {
    NetVariable& v = it->second;
    // The size is fixed at creation; a PUT with another upper bound changes nothing.
    if (v.UpperBound() != n) return status::Conflict;
    // Without a body the PUT only confirms that the variable exists with this size, and its values
    // stay.
    if (!hasBody) return status::Ok;
    // The new total is worked out before anything changes, so a refusal leaves the old values.
    // With 1000 bytes in all, 300 of them in this variable and 200 needed after the change, it is
    // 900.
    std::size_t after = variableBytes_ - v.Bytes() + NetVariable::BytesOf(v.Name(), n, units);
    if (after > variableLimits_.totalBytes) return status::TooBig;
    v.SetAll(std::make_shared<const std::u16string>(m.message.text));
    variableBytes_ = after;
    return status::Ok;
  }
  std::size_t bytes = NetVariable::BytesOf(uri.Name(), n, units);
  // Tested before the variable is built, so a large N is refused without allocating its slots.
  if (n > variableLimits_.upperBound || variables_.size() >= variableLimits_.count ||
      variableBytes_ + bytes > variableLimits_.totalBytes)
    return status::TooBig;
  NetVariable v(uri.Name(), n);
  if (hasBody) v.SetAll(std::make_shared<const std::u16string>(m.message.text));
  // Must be counted before the move below takes the contents out of v.
  variableBytes_ += v.Bytes();
  variables_.emplace(uri.Name(), std::move(v));
  return status::Created;
}

Status ServerResourceMgr::PostVariable(NetVariable& v, std::uint32_t i, const MessageParser& m) {
  if (static_cast<std::size_t>(m.contentLength) > variableLimits_.valueBytes) return status::TooBig;
  const std::size_t before = v.Bytes();
  // The total without this variable plus its size after the change. BytesWith credits the old text
  // only if no other element shares it.
  if (variableBytes_ - before + v.BytesWith(i, m.message.text.size()) > variableLimits_.totalBytes)
    return status::TooBig;
  v.SetValue(std::make_shared<const std::u16string>(m.message.text), i);
  variableBytes_ = variableBytes_ - before + v.Bytes();
  return status::Ok;
}

Status ServerResourceMgr::HandleVariableRequest(const MessageParser& m, std::u16string* value, HubLog* log) {
  // A copy, because the subscript is stripped from the name to get the key of the map.
  NXCHUri uri = m.requestUri;
  if (uri.Name().empty()) return status::NullVariable;
  std::lock_guard lock(variablesMu_);
  if (m.method == METHOD_PUT) {
    std::uint32_t written = 0, n = 0;
    if (!has_subscript_range(uri.Name(), &written, &n, log)) return status::BadRange;
    // Uses the bound as written, not n: "data(1-0)" makes one element, but the suffix to remove is
    // "(1-0)".
    uri.StripSuffix(u16("(1-" + std::to_string(written) + ")"));
    return PutVariable(uri, n, m);
  }
  if (m.method != METHOD_GET && m.method != METHOD_POST) return status::VarMethodNotAllowed;
  std::uint32_t i = 0;
  if (!has_subscript(uri.Name(), &i)) return status::BadSubscript;
  uri.StripSuffix(u16("(" + std::to_string(i) + ")"));
  auto it = variables_.find(uri.Name());
  if (it == variables_.end()) return status::NotFound;
  // From here on the index is valid, so the SetValue in PostVariable cannot fail.
  if (i == 0 || i > it->second.UpperBound()) return status::OutOfRange;
  if (m.method == METHOD_POST) return PostVariable(it->second, i, m);
  return it->second.GetValue(value, i) ? status::Ok : status::InternalServerError;
}

Status ServerResourceMgr::HandleSemaphoreRequest(HubConnection& conn, const MessageParser& m, HubLog* log) {
  const std::u16string& name = m.requestUri.Name();
  if (name.empty()) return status::NoSemaphoreName;
  if (m.method != METHOD_GET && m.method != METHOD_PUT && m.method != METHOD_CANCEL)
    return status::SemMethodNotAllowed;
  // Ownership goes by registered name, not by connection, so a client can find its semaphores
  // again after reconnecting.
  std::u16string client = connections_.GetRegisteredName(conn);
  if (client.empty()) return status::NotRegistered;

  // NotifyNewOwner takes the connection table's lock inside this one, so this one must not be
  // requested while that is held.
  std::lock_guard lock(semaphoresMu_);
  auto it = semaphores_.find(name);
  // A semaphore that has become free stays in the map, so a later GET reaches SetSem and is
  // answered Ok, not Created.
  if (it == semaphores_.end()) {
    if (m.method != METHOD_GET) return status::NotFound;
    HUB_DETAIL(log, "Creating Semaphore '%s' for Client '%s'", ToUtf8(name).c_str(), ToUtf8(client).c_str());
    NetSemaphore sem(name, client);
    sem.SetOwnerNotified();
    semaphores_.emplace(name, std::move(sem));
    return status::Created;
  }
  NetSemaphore& sem = it->second;
  SemaphoreOwner owner;
  sem.GetOwner(&owner);
  if (m.method == METHOD_GET) {
    HUB_DETAIL(log, "Request for Semaphore '%s' by Client '%s' which is Owned by '%s'", ToUtf8(name).c_str(),
               ToUtf8(client).c_str(), ToUtf8(owner_text(owner)).c_str());
    if (sem.IsOwnedBy(client)) {
      HUB_WARNING(log, LOG_Detailed, "Request to own an already owned semaphore received on Socket %d",
                  conn.SocketNumber());
      return status::Ok;
    }
    // Ruling out owner and waiter first means that a false from SetSem below can only mean the
    // client was queued.
    if (sem.IsPending(client)) {
      HUB_WARNING(log, LOG_Detailed, "Duplicate request to own Semaphore %s from Client %s -- already on waiting list",
                  ToUtf8(name).c_str(), ToUtf8(client).c_str());
      return status::Duplicate;
    }
    // The CSeq is kept with the queue entry, so the grant can later be sent as the answer to this
    // GET.
    if (!sem.SetSem(client, m.cseq, log)) return status::Queued;
    sem.SetOwnerNotified();
    return status::Ok;
  }
  if (m.method == METHOD_PUT) {
    if (!sem.IsOwnedBy(client)) return status::Forbidden;
    SemaphoreOwner next;
    if (!sem.ClearSem(client, &next, log)) return status::InternalServerError;
    HUB_DETAIL(log, "Semaphore %s cleared by %s. New Owner='%s'", ToUtf8(name).c_str(), ToUtf8(client).c_str(),
               ToUtf8(owner_text(next)).c_str());
    // The new owner is told before the releasing client gets its own Ok, which HandleRequest sends
    // after this returns.
    NotifyNewOwner(sem, next, log);
    return status::Ok;
  }
  // Only a waiting GET can be cancelled; an owner gives the semaphore up with PUT.
  if (!sem.IsPending(client)) return status::NoTransaction;
  std::uint32_t cseq = 0;
  if (!sem.RemoveFromPendingList(client, &cseq)) return status::ServerError;
  // Ends the queued GET under its stored CSeq; the CANCEL gets its own answer from HandleRequest.
  send_response(conn, status::Terminated, METHOD_GET, cseq, log);
  return status::Ok;
}

void ServerResourceMgr::NotifyOwnerScan(HubConnection& conn, const std::u16string& client, HubLog* log) {
  std::lock_guard lock(semaphoresMu_);
  for (auto& [name, sem] : semaphores_) {
    SemaphoreOwner owner;
    // The notified flag keeps a client that registers again from receiving the same grant twice.
    if (!sem.GetOwner(&owner) || owner.name != client || owner.notified) continue;
    send_response(conn, status::Ok, METHOD_GET, owner.cseq, log);
    sem.SetOwnerNotified();
  }
}

// Tells the new owner of a semaphore that its queued GET is granted. An
// owner that cannot be reached goes back to the end of the list, once for
// each client that waited behind it; the last owner is told on its next
// registration.
void ServerResourceMgr::NotifyNewOwner(NetSemaphore& sem, SemaphoreOwner owner, HubLog* log) {
  // Nobody was waiting, so there is nobody to tell.
  if (sem.IsFree()) return;
  HUB_DETAIL(log, "Attempting to Notify Client %s that it now owns Semphore %s", ToUtf8(owner.name).c_str(),
             ToUtf8(sem.Name()).c_str());
  ConnectionPtr to = connections_.GetConnection(owner.name);
  // A snapshot, because the loop below reorders the real list. After round i the owner is
  // waiting[i].
  std::vector<std::u16string> waiting = sem.GetPendingList();
  // With ann as owner and bob and cid waiting, an unreachable ann moves to the end and bob is
  // tried, then cid. If none can be reached, cid stays owner with ann and bob behind.
  for (std::size_t i = 0; !to && i < waiting.size(); ++i) {
    // Copied because ClearSem overwrites owner with the next one. The clear must come first:
    // SetSem for the current owner would return without queuing it.
    SemaphoreOwner released = owner;
    sem.ClearSem(released.name, &owner, log);
    sem.SetSem(released.name, released.cseq, log);
    to = connections_.GetConnection(waiting[i]);
  }
  // The flag stays false here, which is how NotifyOwnerScan finds this grant when the client
  // registers.
  if (!to) {
    HUB_DETAIL(log, "Semaphore %s: New owner cannot be contacted -- will be notified upon re-registration",
               ToUtf8(sem.Name()).c_str());
    return;
  }
  send_response(*to, status::Ok, METHOD_GET, owner.cseq, log);
  sem.SetOwnerNotified();
}

void ServerResourceMgr::ReleaseClientSemaphores(const std::u16string& client, HubLog* log) {
  if (client.empty()) return;
  std::lock_guard lock(semaphoresMu_);
  for (auto& [name, sem] : semaphores_) {
    // Only ownership is given up; the client's places in waiting lists stay.
    if (!sem.IsOwnedBy(client)) continue;
    SemaphoreOwner next;
    sem.ClearSem(client, &next, log);
    HUB_DETAIL(log, "Semaphore %s cleared by %s. New Owner='%s'", ToUtf8(name).c_str(), ToUtf8(client).c_str(),
               ToUtf8(owner_text(next)).c_str());
    NotifyNewOwner(sem, next, log);
  }
}

}  // namespace hub
