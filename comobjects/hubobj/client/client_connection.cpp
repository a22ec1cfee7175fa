/*
 * Keeps the client's connections by name and handles what the socket loop reports about them. A
 * received message enters through RouteMessage: responses go to the response queue, posts for this
 * client to the message queue, and other requests are answered with a refusal. Queued items are
 * announced by posting to a window, without waiting for its thread. One mutex guards the
 * connection map, which the socket thread and the object's thread both use.
 */
#include "client_connection.h"

#include "failed_message.h"
#include "hub_messages.h"
#include "hub_utf8.h"

namespace hub {

void ClientConnectionListMgr::AddNewConnection(const std::string& name, const ConnectionPtr& conn) {
  std::lock_guard lock(mu_);
  if (connections_.count(name))
    HUB_WARNING(log_, LOG_Enabled, "AddNewConnection: '%s' already in ClientConnectionListMgr -- overwriting", name.c_str());
  connections_[name] = conn;
}

// Returns a copy of the stored pointer taken under the lock, or null for an unknown name.
ConnectionPtr ClientConnectionListMgr::GetConnection(const std::string& name) {
  std::lock_guard lock(mu_);
  auto it = connections_.find(name);
  return it == connections_.end() ? nullptr : it->second;
}

bool ClientConnectionListMgr::RemoveConnection(const HubConnection& conn) {
  std::lock_guard lock(mu_);
  for (auto it = connections_.begin(); it != connections_.end(); ++it) {
    // Matched by object identity, because the socket side knows the connection but not the name it
    // is listed under.
    if (it->second.get() == &conn) {
      connections_.erase(it);
      return true;
    }
  }
  return false;
}

std::string ClientConnectionListMgr::GetConnectionName(const HubConnection& conn) {
  std::lock_guard lock(mu_);
  for (const auto& [name, c] : connections_)
    if (c.get() == &conn) return name;
  return {};
}

void ClientSocketReader::RouteMessage(HubConnection& conn, MessageParser& m, std::string_view) {
  if (m.type == MSG_RESPONSE) {
    RouteResponse(m);
    return;
  }
  std::u16string me = messages_.ClientName();
  bool toMe = m.method == METHOD_POST && m.requestUri.Scheme() == SCHEME_CLIENT && m.requestUri.Name() == me;
  if (!toMe) {
    HUB_WARNING(log_, LOG_Enabled, "Client received invalid \"%s\" request (URI scheme=%d), refusing",
                MethodName(m.method), m.requestUri.Scheme());
    // A post to another client's name gets NotFound; another method or URI scheme gets
    // InvalidAtClient.
    bool post = m.method == METHOD_POST && m.requestUri.Scheme() == SCHEME_CLIENT;
    Reply(conn, m, post ? status::NotFound : status::InvalidAtClient);
    return;
  }
  if (messages_.IsFull()) {
    HUB_WARNING(log_, LOG_Enabled, "ClientSocketReader: Failed adding received message to client %s queue",
                ToUtf8(me).c_str());
    Reply(conn, m, status::QueueFull);
    return;
  }
  Reply(conn, m, status::Ok);
  // Any priority other than urgent becomes normal here, so Enqueue does not meet one it would
  // refuse as unknown.
  std::uint8_t priority = m.priority == PRIORITY_URGENT ? PRIORITY_URGENT : PRIORITY_NORMAL;
  if (!messages_.Enqueue(priority, m.message)) {
    HUB_ERROR(log_, LOG_Enabled, "ClientSocketReader: Failure when queuing incoming client-to-client message");
    return;
  }
  if (HWND w = messages_.NotifyWnd()) PostMessage(w, HUB_CLIENT_MSG_QUEUED, 0, 0);
}

void ClientSocketReader::RouteResponse(const MessageParser& m) {
  if (!responses_.QueueMessage(m))
    HUB_ERROR(log_, LOG_Enabled, "ClientSocketReader: Failed to queue Protocol Response for command %d",
              static_cast<int>(m.cseq));
  HWND final = responses_.FinalNotifyWnd();
  // Only a watched request's final status takes this path: 200 posts HUB_FINAL_RESPONSE and ends
  // the watch, while 100 falls through to the ordinary queued notice and leaves the watch in
  // place.
  if (m.status >= 200 && final && responses_.IsWatched(m.cseq)) {
    PostMessage(final, HUB_FINAL_RESPONSE, m.cseqMethod, static_cast<LPARAM>(m.cseq));
    responses_.UnwatchCSeq(m.cseq);
  } else if (HWND w = responses_.NotifyWnd()) {
    PostMessage(w, HUB_RESPONSE_QUEUED, m.cseqMethod, static_cast<LPARAM>(m.cseq));
  } else {
    HUB_WARNING(log_, LOG_Enabled, "ClientSocketReaderThread: No Handle to Notify of queued Protocol Response");
  }
}

void ClientSocketReader::Reply(HubConnection& conn, const MessageParser& m, Status status) {
  NXCHResponse reply(status, m.AnswerMethod(), m.cseq, {}, CONTENT_TEXT, kVersionTag, log_);
  reply.Send(conn);
}

bool ClientSocketReader::HandleFailedMessage(HubConnection& conn, MessageParser& m) {
  return hub::HandleFailedMessage(conn, m, log_);
}

void ClientSocketReader::ConnectionClosed(HubConnection& conn, CloseReason reason) {
  // The entry goes before the notice is posted, so the window's handler already finds the
  // connection gone. A requested stop removes it as well but posts nothing.
  list_.RemoveConnection(conn);
  if (reason == CloseReason::Stopped) return;
  HUB_WARNING(log_, LOG_Enabled, "Socket %d has disconnected", conn.SocketNumber());
  if (HWND w = list_.NotifyWnd()) PostMessage(w, HUB_SOCKET_ABORT, static_cast<WPARAM>(conn.SocketNumber()), 0);
}

void ClientSocketReader::LoopStarted() {
  // The flag is set before the post, so whoever handles HUB_WRITER_READY already reads it as true.
  list_.SetWriterRunning(true);
  if (HWND w = list_.NotifyWnd()) PostMessage(w, HUB_WRITER_READY, kClientWriter, 0);
}

void ClientSocketReader::LoopFinished() {
  list_.SetWriterRunning(false);
  if (HWND w = list_.NotifyWnd()) PostMessage(w, HUB_WRITER_FINISHED, kClientWriter, 0);
}

}  // namespace hub
