/*
 * Keeps connections by id and ids by registered name, both under one mutex. A connection must be
 * added before it can register a name, and its removal drops both entries. Changes to names and
 * removals raise generation_, which lets FindByName and FindById repeat a thread's last answer
 * without the lock.
 */
#include "server_connections.h"

#include <cstring>

namespace hub {
namespace {

// One slot for each thread and kind of key, whichever table is asked; the table pointer in it
// tells tables apart.
thread_local ServerConnectionListMgr::LastFound<std::u16string> t_byName;
thread_local ServerConnectionListMgr::LastFound<std::uint64_t> t_byId;

// The library's comparison of two strings of char16_t goes a unit a step.
bool SameKey(const std::u16string& a, const std::u16string& b) {
  // The sizes are compared first, so memcmp stays inside both strings.
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0;
}
bool SameKey(std::uint64_t a, std::uint64_t b) { return a == b; }

}  // namespace

ServerConnectionListMgr& ServerConnectionListMgr::Shared() {
  // Allocated and not deleted, so threads still running at process exit do not find it destroyed.
  static auto* shared = new ServerConnectionListMgr;
  return *shared;
}

bool ServerConnectionListMgr::AddNewConnection(const ConnectionPtr& conn, HubLog* log) {
  std::lock_guard lock(mu_);
  if (entries_.size() >= static_cast<std::size_t>(kMaxServerConnections)) {
    HUB_ERROR(log, LOG_Enabled, "AddNewConnection: Server exceeds maximum supported connections (%d)",
              kMaxServerConnections);
    return false;
  }
  // The generation is not raised: only look-ups that found a connection are reused, so an entry
  // under a new id cannot make one wrong.
  entries_[conn->Id()] = {conn, {}};
  return true;
}

void ServerConnectionListMgr::RegisterConnection(const HubConnection& conn, const std::u16string& name,
                                                 bool* unique) {
  std::lock_guard lock(mu_);
  auto holder = byName_.find(name);
  // A connection that registers its own name again is no conflict.
  if (holder != byName_.end() && holder->second != conn.Id()) {
    *unique = false;
    return;
  }
  auto it = entries_.find(conn.Id());
  if (it == entries_.end()) {
    *unique = false;
    return;
  }
  // A connection has one name at a time; the old one becomes free for others.
  if (!it->second.name.empty()) byName_.erase(it->second.name);
  it->second.name = name;
  byName_[name] = conn.Id();
  ++generation_;
  *unique = true;
}

std::u16string ServerConnectionListMgr::GetRegisteredName(const HubConnection& conn) {
  std::lock_guard lock(mu_);
  auto it = entries_.find(conn.Id());
  return it == entries_.end() ? std::u16string() : it->second.name;
}

ConnectionPtr ServerConnectionListMgr::GetConnection(const std::u16string& name) {
  std::lock_guard lock(mu_);
  auto it = byName_.find(name);
  if (it == byName_.end()) return nullptr;
  auto e = entries_.find(it->second);
  return e == entries_.end() ? nullptr : e->second.conn;
}

ConnectionPtr ServerConnectionListMgr::GetConnection(std::uint64_t id) {
  std::lock_guard lock(mu_);
  auto e = entries_.find(id);
  return e == entries_.end() ? nullptr : e->second.conn;
}

template <class Key, class Lookup>
const ConnectionPtr& ServerConnectionListMgr::Remembered(LastFound<Key>& last, const Key& key, Lookup lookup) {
  // An empty conn counts as a miss, so a name not found last time is looked up again and can
  // appear without a change of generation.
  if (last.table == this && last.generation == generation_.load(std::memory_order_acquire) && last.conn &&
      SameKey(last.key, key))
    return last.conn;
  std::lock_guard lock(mu_);
  last.table = this;
  // Relaxed is enough because the counter changes only under mu_. Reading it under the same lock
  // as the look-up ties the answer to that generation.
  last.generation = generation_.load(std::memory_order_relaxed);
  last.key = key;
  last.conn = lookup();
  return last.conn;
}

const ConnectionPtr& ServerConnectionListMgr::FindByName(const std::u16string& name) {
  return Remembered(t_byName, name, [&]() -> ConnectionPtr {
    auto it = byName_.find(name);
    // entries_.end() stands for both failures: an unknown name and an id without an entry.
    auto e = it == byName_.end() ? entries_.end() : entries_.find(it->second);
    return e == entries_.end() ? nullptr : e->second.conn;
  });
}

const ConnectionPtr& ServerConnectionListMgr::FindById(std::uint64_t id) {
  return Remembered(t_byId, id, [&]() -> ConnectionPtr {
    auto e = entries_.find(id);
    return e == entries_.end() ? nullptr : e->second.conn;
  });
}

int ServerConnectionListMgr::GetConnectionCount() {
  std::lock_guard lock(mu_);
  return static_cast<int>(entries_.size());
}

std::u16string ServerConnectionListMgr::RemoveConnection(const HubConnection& conn) {
  std::lock_guard lock(mu_);
  auto it = entries_.find(conn.Id());
  if (it == entries_.end()) return {};
  // The name is moved out first, as it is needed for byName_ and the result after the entry is
  // gone.
  std::u16string name = std::move(it->second.name);
  if (!name.empty()) byName_.erase(name);
  entries_.erase(it);
  ++generation_;
  return name;
}

std::vector<ConnectionPtr> ServerConnectionListMgr::GetConnections() {
  std::lock_guard lock(mu_);
  std::vector<ConnectionPtr> out;
  out.reserve(entries_.size());
  for (auto& [id, e] : entries_) out.push_back(e.conn);
  return out;
}

}  // namespace hub
