// The process's table of server connections: every hub server of the
// process accepts into it, and a name registered on one connection is
// unique across all of them.
#pragma once
#include "hub_connection.h"

#include <atomic>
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
  // The same for the loop's forwards, without the table's lock while the
  // table has not changed since this thread's last look-up of the same
  // name or id; the reference holds until the thread's next look-up.
  const ConnectionPtr& FindByName(const std::u16string& name);
  const ConnectionPtr& FindById(std::uint64_t id);
  int GetConnectionCount();
  // Forgets the connection and its name; returns the name it had.
  std::u16string RemoveConnection(const HubConnection& conn);
  std::vector<ConnectionPtr> GetConnections();

  // A thread's last look-up that found a connection, by name or by id.
  template <class Key>
  struct LastFound {
    const void* table = nullptr;
    std::uint64_t generation = 0;
    Key key{};
    ConnectionPtr conn;
  };

 private:
  // The thread's last answer for the key while the table has not changed
  // since; else lookup's, under the lock, kept for the next.
  template <class Key, class Lookup>
  const ConnectionPtr& Remembered(LastFound<Key>& last, const Key& key, Lookup lookup);

  struct Entry {
    ConnectionPtr conn;
    std::u16string name;
  };
  std::mutex mu_;
  // Counts the changes that can end a look-up's answer: a name taken or
  // given up, a connection removed.
  std::atomic<std::uint64_t> generation_{0};
  std::unordered_map<std::uint64_t, Entry> entries_;
  std::unordered_map<std::u16string, std::uint64_t> byName_;
};

}  // namespace hub
