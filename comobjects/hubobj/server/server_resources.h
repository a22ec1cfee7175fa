// What a hub server serves: registration of instance names, messages
// forwarded between clients and their answers back, network variables and
// network semaphores. The stores belong to the process and outlive every
// server; nothing is ever removed from them.
#pragma once
#include "hub_connection.h"
#include "message_parser.h"
#include "net_semaphore.h"
#include "net_variable.h"
#include "server_connections.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

namespace hub {

class ServerResourceMgr {
 public:
  static ServerResourceMgr& Shared();

  // The largest variable a server of this process creates.
  void SetVariableUpperBound(std::uint32_t bound) { variableBound_ = bound; }

  void HandleRegister(HubConnection& conn, const MessageParser& m, HubLog* log);
  void HandleRequest(HubConnection& conn, const MessageParser& m, std::string_view raw, HubLog* log);
  void HandleClientResponse(HubConnection& conn, const MessageParser& m, HubLog* log);
  // A lost connection's semaphores pass to their waiters.
  void ReleaseClientSemaphores(const std::u16string& client, HubLog* log);

 private:
  Status RouteClientToClientMessage(HubConnection& conn, const MessageParser& m, std::string_view raw, HubLog* log);
  Status HandleVariableRequest(const MessageParser& m, std::u16string* value, HubLog* log);
  Status HandleSemaphoreRequest(HubConnection& conn, const MessageParser& m, HubLog* log);
  void NotifyOwnerScan(HubConnection& conn, const std::u16string& client, HubLog* log);
  void NotifyNewOwner(NetSemaphore& sem, SemaphoreOwner owner, HubLog* log);

  ServerConnectionListMgr& connections_ = ServerConnectionListMgr::Shared();
  std::uint32_t variableBound_ = 1000;

  std::mutex variablesMu_;
  std::unordered_map<std::u16string, NetVariable> variables_;
  std::mutex semaphoresMu_;
  std::unordered_map<std::u16string, NetSemaphore> semaphores_;
  // Forwarded POSTs by the destination's connection and the CSeq, to the
  // sender's connection.
  std::mutex forwardMu_;
  std::map<std::pair<std::uint64_t, std::uint32_t>, std::uint64_t> forwards_;
};

}  // namespace hub
