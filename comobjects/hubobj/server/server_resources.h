// What a hub server serves: registration of instance names, messages
// forwarded between clients and their answers back, network variables and
// network semaphores. The stores belong to the process and outlive every
// server; nothing is ever removed from them.
#pragma once
#include "forward_table.h"
#include "hub_connection.h"
#include "hub_settings.h"
#include "message_parser.h"
#include "net_semaphore.h"
#include "net_variable.h"
#include "server_connections.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

namespace hub {

// What the variables of a process may hold; a request past a limit is
// refused as too big.
struct VariableLimits {
  std::uint32_t upperBound = static_cast<std::uint32_t>(HubSettings{}.variableUpperBound);   // elements of one
  std::size_t totalBytes = static_cast<std::size_t>(HubSettings{}.variableTotalBytes);       // held by all
  std::size_t count = static_cast<std::size_t>(HubSettings{}.variableCount);                 // variables
  std::size_t valueBytes = static_cast<std::size_t>(HubSettings{}.variableValueBytes);       // one value as sent
};

class ServerResourceMgr {
 public:
  static ServerResourceMgr& Shared();

  void SetVariableLimits(const VariableLimits& limits);
  // Bytes the variables hold now.
  std::size_t VariableBytes();

  void HandleRegister(HubConnection& conn, const MessageParser& m, HubLog* log);
  void HandleRequest(HubConnection& conn, const MessageParser& m, std::string_view raw, HubLog* log);
  void HandleClientResponse(HubConnection& conn, const MessageParser& m, HubLog* log);
  // A lost connection's semaphores pass to their waiters.
  void ReleaseClientSemaphores(const std::u16string& client, HubLog* log);
  // The POSTs forwarded to a closed connection will not be answered.
  void ForgetForwardsTo(const HubConnection& conn) { forwards_.ForgetDestination(conn.Id()); }
  // The forwards the server waits to see answered.
  std::size_t PendingForwards() { return forwards_.Pending(); }

 private:
  Status RouteClientToClientMessage(HubConnection& conn, const MessageParser& m, std::string_view raw, HubLog* log);
  Status HandleVariableRequest(const MessageParser& m, std::u16string* value, HubLog* log);
  Status HandleSemaphoreRequest(HubConnection& conn, const MessageParser& m, HubLog* log);
  void NotifyOwnerScan(HubConnection& conn, const std::u16string& client, HubLog* log);
  void NotifyNewOwner(NetSemaphore& sem, SemaphoreOwner owner, HubLog* log);

  Status PutVariable(const NXCHUri& uri, std::uint32_t n, const MessageParser& m);
  Status PostVariable(NetVariable& v, std::uint32_t i, const MessageParser& m);

  ServerConnectionListMgr& connections_ = ServerConnectionListMgr::Shared();

  std::mutex variablesMu_;
  VariableLimits variableLimits_;
  std::size_t variableBytes_ = 0;
  std::unordered_map<std::u16string, NetVariable> variables_;
  std::mutex semaphoresMu_;
  std::unordered_map<std::u16string, NetSemaphore> semaphores_;
  ForwardTable forwards_;
};

}  // namespace hub
