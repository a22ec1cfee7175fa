// A hub client's connection to its server: the list of its connections by
// name (the server's address and port) and the handler that routes what the
// socket thread receives: responses to the protocol queue, messages of
// other clients to the client queue with an answer, anything else refused.
#pragma once
#include "client_queue.h"
#include "protocol_queue.h"
#include "socket_loop.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>

namespace hub {

class ClientConnectionListMgr {
 public:
  explicit ClientConnectionListMgr(HubLog* log = nullptr) : log_(log) {}
  void SetLog(HubLog* log) { log_ = log; }

  void AddNewConnection(const std::string& name, const ConnectionPtr& conn);
  ConnectionPtr GetConnection(const std::string& name);
  bool ConnectionExists(const std::string& name) { return GetConnection(name) != nullptr; }
  bool RemoveConnection(const HubConnection& conn);
  std::string GetConnectionName(const HubConnection& conn);

  // The window told of a lost connection and of the socket thread's start
  // and end.
  void SetNotifyWnd(HWND window) { notify_ = window; }
  HWND NotifyWnd() const { return notify_; }
  bool WriterRunning() const { return running_; }
  void SetWriterRunning(bool running) { running_ = running; }

 private:
  HubLog* log_;
  std::mutex mu_;
  std::map<std::string, ConnectionPtr> connections_;
  std::atomic<HWND> notify_{0};
  std::atomic<bool> running_{false};
};

class ClientSocketReader final : public SocketHandler {
 public:
  ClientSocketReader(ClientConnectionListMgr& list, ProtocolQueueMgr& responses, ClientQueueMgr& messages,
                     HubLog* log)
      : list_(list), responses_(responses), messages_(messages), log_(log) {}

  void RouteMessage(HubConnection& conn, MessageParser& m, std::string_view raw) override;
  bool HandleFailedMessage(HubConnection& conn, MessageParser& m) override;
  void ConnectionClosed(HubConnection& conn, CloseReason reason) override;
  void LoopStarted() override;
  void LoopFinished() override;

 private:
  void RouteResponse(const MessageParser& m);
  void Reply(HubConnection& conn, const MessageParser& m, Status status);

  ClientConnectionListMgr& list_;
  ProtocolQueueMgr& responses_;
  ClientQueueMgr& messages_;
  HubLog* log_;
};

}  // namespace hub
