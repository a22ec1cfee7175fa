// The manager owns one object per kind and vendor device name.
#include <exception>
#include <map>
#include <new>

#include "sharedboardkinds.h"
#include "velim/errors.h"
#include "velim/layer.h"

namespace {

#define MGRSTORE() ErrStore("SharedDeviceMgr", __LINE__)

using SharedMap = std::map<std::string, CSharedDevice*>;
CStaticCritSec s_mgrLock;
SharedMap* s_map = nullptr;

const ShutdownRegistration s_shutdown(ShutdownStep::DeviceManager, [] { CSharedDeviceMgr::Shutdown(); });

CSharedDevice* Create(int kind, const std::string& name) {
  switch (kind) {
    case SHAREDDEV_GlobalCall: {
      auto* dev = new (std::nothrow) CSharedGlobalCallDevice(name);
      if (!dev) MGRSTORE(), Err_(7, "CSharedDeviceMgr::GetDevice, out of memory");
      return dev;
    }
    case SHAREDDEV_Voice: {
      auto* dev = new (std::nothrow) CSharedVoiceDevice(name);
      if (!dev) MGRSTORE(), Err_(12, "CSharedDeviceMgr::GetDevice, out of memory");
      return dev;
    }
    default: {
      auto* dev = new (std::nothrow) CSharedCnfDevice(name);
      if (!dev) MGRSTORE(), Err_(14, "CSharedDeviceMgr::GetDevice, out of memory");
      return dev;
    }
  }
}

}  // namespace

// Finds or creates the shared object under one lock held from lookup to insert, so two threads
// asking for the same key cannot both create it. With kind SHAREDDEV_Voice and name "b1" the key
// is "Voice_b1", so the same name under another kind is a separate object. The manager keeps
// ownership, and callers must not delete what they receive.
bool CSharedDeviceMgr::GetDevice(int kind, const std::string& name, CSharedDevice** device) {
  *device = nullptr;
  static const char* const kPrefixes[] = {"GlobalCall_", "Voice_", "Cnf_"};
  // The range check must come before kind is used as an index into kPrefixes, whose order has to
  // match the kind values.
  if (kind < SHAREDDEV_GlobalCall || kind > SHAREDDEV_Cnf)
    return MGRSTORE(), Err_(5, "CSharedDeviceMgr::GetDevice, Unknown DevType %d", kind);
  std::string key = kPrefixes[kind] + name;
  CCritSecLock lock(s_mgrLock);
  if (!s_map) {
    s_map = new (std::nothrow) SharedMap;
    if (!s_map) return MGRSTORE(), Err_(1, "CSharedDeviceMgr, exception creating device map!");
  }
  auto it = s_map->find(key);
  if (it == s_map->end()) {
    CSharedDevice* dev = Create(kind, name);
    if (!dev) return false;
    try {
      it = s_map->emplace(key, dev).first;
    } catch (const std::exception&) {
      // The map did not take the pointer, so nothing else would free the object.
      delete dev;
      return MGRSTORE(), Err_(10, "CSharedDeviceMgr::GetDevice, exception adding '%s' to device map", name.c_str());
    }
  }
  *device = it->second;
  return true;
}

bool CSharedDeviceMgr::Shutdown() {
  CCritSecLock lock(s_mgrLock);
  if (!s_map) return true;
  // Pointers handed out by GetDevice dangle after this loop. Resetting s_map lets a second
  // Shutdown return at once.
  for (auto& [key, dev] : *s_map) delete dev;
  delete s_map;
  s_map = nullptr;
  return true;
}
