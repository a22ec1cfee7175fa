// The table of live voice channel devices by id, for the user-I/O routines
// that the board calls on its own thread with the id as their file handle.
#include <map>
#include <mutex>

#include "dxinternal.h"

namespace {

struct DeviceTable {
  std::mutex lock;
  std::map<int, CR4DxMedia*> devices;
  int next = 1;
};

DeviceTable& Table() {
  static DeviceTable table;
  return table;
}

}  // namespace

int DxRegisterDevice(CR4DxMedia* dev) {
  DeviceTable& t = Table();
  std::lock_guard guard(t.lock);
  while (t.devices.count(t.next) || t.next <= 0) t.next = t.next <= 0 ? 1 : t.next + 1;
  const int id = t.next++;
  t.devices[id] = dev;
  return id;
}

void DxUnregisterDevice(int id) {
  DeviceTable& t = Table();
  std::lock_guard guard(t.lock);
  t.devices.erase(id);
}

// The lock is held while 'fn' runs: the device cannot go away under it.
int DxWithDevice(int id, int missing, const std::function<int(CR4DxMedia&)>& fn) {
  DeviceTable& t = Table();
  std::lock_guard guard(t.lock);
  auto it = t.devices.find(id);
  return it == t.devices.end() ? missing : fn(*it->second);
}
