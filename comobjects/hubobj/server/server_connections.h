// The process's table of server connections: every hub server of the
// process accepts into it, and a name registered on one connection is
// unique across all of them.
#pragma once
#include "hub_connection.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace hub {

class ServerConnectionListMgr {
 public:
  static ServerConnectionListMgr& Shared();

  // False (logged) when the table already holds the most connections.
  bool AddNewConnection(const ConnectionPtr& conn, HubLog* log);
  // *unique false when another connection holds the name; nothing changes then.
  void RegisterConnection(const HubConnection& conn, const std::u16string& name, bool* unique);
  std::u16string GetRegisteredName(const HubConnection& conn);
  // The connection registered under the name, or null.
  ConnectionPtr GetConnection(const std::u16string& name);
  ConnectionPtr GetConnection(std::uint64_t id);
  int GetConnectionCount();
  // Forgets the connection and its name; returns the name it had.
  std::u16string RemoveConnection(const HubConnection& conn);
  std::vector<ConnectionPtr> GetConnections();

 private:
  struct Entry {
    ConnectionPtr conn;
    std::u16string name;
  };
  std::mutex mu_;
  std::unordered_map<std::uint64_t, Entry> entries_;
  std::unordered_map<std::u16string, std::uint64_t> byName_;
};

}  // namespace hub
