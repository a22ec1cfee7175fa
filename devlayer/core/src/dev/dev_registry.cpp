#include "dev_registry.h"

#include <mutex>
#include <unordered_set>

namespace {

// Devices are made and deleted on their owners' threads.
std::mutex& RegistryLock() {
  static auto* lock = new std::mutex;
  return *lock;
}

// Never destroyed: a device may go at exit after this file's statics.
std::unordered_set<const CDev*>& LiveDevs() {
  static auto* devs = new std::unordered_set<const CDev*>;
  return *devs;
}

}  // namespace

void RegisterLiveDev(const CDev* dev) {
  std::lock_guard<std::mutex> hold(RegistryLock());
  LiveDevs().insert(dev);
}

void ForgetLiveDev(const CDev* dev) {
  std::lock_guard<std::mutex> hold(RegistryLock());
  LiveDevs().erase(dev);
}

bool IsLiveDev(const CDev* dev) {
  std::lock_guard<std::mutex> hold(RegistryLock());
  return LiveDevs().count(dev) != 0;
}
