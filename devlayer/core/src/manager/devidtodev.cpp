// Speech engines find a device from their own channel id.
#include <cstdint>
#include <map>

#include "velim/critsec.h"
#include "velim/devmgr.h"
#include "velim/errors.h"

namespace {
// Guards both the pointer g_map and the contents of the map.
CStaticCritSec g_lock;
std::map<uint32_t, CDev*>* g_map = nullptr;  // made on first registration, lives for the process
}  // namespace

bool CDevIdToDev::RegisterDev(uint32_t id, CDev* dev) {
  CCritSecLock lock(g_lock);
  try {
    if (!g_map) g_map = new std::map<uint32_t, CDev*>();
    // An id that is already present keeps its first device, and the call still succeeds;
    // unregister the id before giving it to another device.
    g_map->emplace(id, dev);
    return true;
  } catch (...) {
    return ErrStore("DevIdToDev", __LINE__), StlErr_(18, "CDevIdToDev::RegisterDev, Exception in map::insert");
  }
}

bool CDevIdToDev::UnregisterDev(uint32_t id) {
  CCritSecLock lock(g_lock);
  try {
    // Removing an unknown id is not an error.
    if (g_map) g_map->erase(id);
    return true;
  } catch (...) {
    return ErrStore("DevIdToDev", __LINE__), StlErr_(19, "CDevIdToDev::UnregisterDev, Exception in map::erase");
  }
}

// The lock is released on return, so the caller must make sure that the device outlives its use of
// the pointer.
CDev* CDevIdToDev::Find(uint32_t id) {
  CCritSecLock lock(g_lock);
  if (!g_map) return nullptr;
  auto it = g_map->find(id);
  return it == g_map->end() ? nullptr : it->second;
}
