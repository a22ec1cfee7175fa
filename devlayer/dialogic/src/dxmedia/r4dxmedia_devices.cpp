// The table of live voice channel devices by id, for the user-I/O routines
// that the board calls on its own thread with the id as their file handle.
// Each device has a lock of its own, so one channel's I/O never waits for
// another's; the table's lock covers only the lookup, a hash of the id
// (the board's feeders look a channel up for every read of every play).
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "dxinternal.h"

namespace {

struct DeviceEntry {
  std::mutex lock;
  CR4DxMedia* device;   // null once the device is going away
};

struct DeviceTable {
  std::shared_mutex lock;
  std::unordered_map<int, std::shared_ptr<DeviceEntry>> devices;
  int next = 1;
};

DeviceTable& Table() {
  static DeviceTable table;
  return table;
}

std::shared_ptr<DeviceEntry> Find(int id) {
  DeviceTable& t = Table();
  std::shared_lock guard(t.lock);
  auto it = t.devices.find(id);
  return it == t.devices.end() ? nullptr : it->second;
}

}  // namespace

int DxRegisterDevice(CR4DxMedia* dev) {
  DeviceTable& t = Table();
  auto entry = std::make_shared<DeviceEntry>();
  entry->device = dev;
  std::unique_lock guard(t.lock);
  while (t.devices.count(t.next) || t.next <= 0) t.next = t.next <= 0 ? 1 : t.next + 1;
  const int id = t.next++;
  t.devices[id] = std::move(entry);
  return id;
}

// Waits for a routine running on the device to finish.
void DxUnregisterDevice(int id) {
  std::shared_ptr<DeviceEntry> entry;
  {
    DeviceTable& t = Table();
    std::unique_lock guard(t.lock);
    auto it = t.devices.find(id);
    if (it == t.devices.end()) return;
    entry = std::move(it->second);
    t.devices.erase(it);
  }
  std::lock_guard guard(entry->lock);
  entry->device = nullptr;
}

// The device's lock is held while 'fn' runs: the device cannot go away under it.
int DxWithDevice(int id, int missing, const std::function<int(CR4DxMedia&)>& fn) {
  std::shared_ptr<DeviceEntry> entry = Find(id);
  if (!entry) return missing;
  std::lock_guard guard(entry->lock);
  return entry->device ? fn(*entry->device) : missing;
}
