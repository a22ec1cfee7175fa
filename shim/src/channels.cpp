/*
 * Keeps two process-wide maps by device number, one of providers with their use counts and one of
 * devices whose handlers are marked. A lookup counts a use under the lock, and the ProviderRef
 * gives it back when destroyed. Removal erases the entry first, so no new use can begin, and then
 * waits for the count to reach zero.
 */
#include "channels.h"

#include <map>
#include <thread>
#include <utility>

#include "velim/critsec.h"

namespace shim {
namespace {

struct Entry {
  CDialogicAudioProvider* provider;
  std::atomic<int>* users;
};

CStaticCritSec g_lock;
std::map<int, Entry>* g_channels = nullptr;
std::map<int, bool>* g_handlers = nullptr;

// Call with g_lock held: neither the creation nor the map is guarded here.
std::map<int, Entry>& Channels() {
  if (!g_channels) g_channels = new std::map<int, Entry>;
  return *g_channels;
}

std::map<int, bool>& Handlers() {
  if (!g_handlers) g_handlers = new std::map<int, bool>;
  return *g_handlers;
}

}  // namespace

// Takes over a use the caller has already counted, after giving back the one held before.
void ProviderRef::Hold(CDialogicAudioProvider* provider, std::atomic<int>* users) {
  if (m_users) m_users->fetch_sub(1, std::memory_order_release);
  m_provider = provider;
  m_users = users;
}

ProviderRef::~ProviderRef() {
  if (m_users) m_users->fetch_sub(1, std::memory_order_release);
}

Lookup FindProvider(long device, ProviderRef* out) {
  try {
    CCritSecLock lock(g_lock);
    auto& channels = Channels();
    auto it = channels.find(static_cast<int>(device));
    if (it == channels.end()) return Lookup::Unknown;
    if (!it->second.provider) {
      // An entry without a provider is reported once; the next lookup finds the device unknown.
      channels.erase(it);
      return Lookup::NoProvider;
    }
    it->second.users->fetch_add(1, std::memory_order_acquire);
    out->Hold(it->second.provider, it->second.users);
    return Lookup::Found;
  } catch (...) {
    return Lookup::Failed;
  }
}

void AddProvider(int device, CDialogicAudioProvider* provider, std::atomic<int>* users) {
  CCritSecLock lock(g_lock);
  Channels()[device] = {provider, users};
}

// A thread that still holds a ProviderRef to this device must not call this, as it would wait for
// itself.
void RemoveProvider(int device, const std::atomic<int>& users) {
  {
    CCritSecLock lock(g_lock);
    Channels().erase(device);
  }
  while (users.load(std::memory_order_acquire) > 0) std::this_thread::yield();
}

bool MarkHandlers(int device) {
  CCritSecLock lock(g_lock);
  // A new device starts as false, so only the first call marks it until UnmarkHandlers erases the
  // entry.
  bool& marked = Handlers()[device];
  if (marked) return false;
  marked = true;
  return true;
}

bool UnmarkHandlers(int device) {
  CCritSecLock lock(g_lock);
  return Handlers().erase(device) > 0;
}

}  // namespace shim
