// The simulated board's device names and handles, shared by every simulated
// vendor library through libsrlmt.so.
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "sim/board_scenario.h"
#include "sim/srl_scenario.h"

namespace {

// Hands out rising handles, from 100 up, for named devices and tracks the open ones in one table
// under one mutex. Opening records the handle and raises a per-name total that closing leaves
// alone, so opens can be counted both as of now and overall. A name marked as failing refuses new
// opens but keeps the handles it already has.
struct Devices {
  std::mutex mutex;
  long next = 100;
  std::map<long, std::string> open;
  std::map<std::string, int> totals;
  std::set<std::string> failing;
};

Devices& Table() {
  static Devices devices;
  return devices;
}

}  // namespace

extern "C" {

long simsrl_open_device(const char* name) {
  Devices& d = Table();
  std::string key = name ? name : "";
  long handle;
  {
    std::lock_guard lock(d.mutex);
    if (key.empty() || d.failing.count(key)) return -1;
    handle = d.next++;
    d.open[handle] = key;
    ++d.totals[key];
  }
  simsrl_set_name(handle, key.c_str());
  return handle;
}

int simsrl_close_device(long dev) {
  Devices& d = Table();
  std::lock_guard lock(d.mutex);
  return d.open.erase(dev) ? 0 : -1;
}

int simsrl_open_now(const char* name) {
  Devices& d = Table();
  std::lock_guard lock(d.mutex);
  int n = 0;
  for (auto& [handle, open] : d.open) n += open == name;
  return n;
}

int simsrl_opens_total(const char* name) {
  Devices& d = Table();
  std::lock_guard lock(d.mutex);
  auto it = d.totals.find(name);
  return it == d.totals.end() ? 0 : it->second;
}

void simsrl_fail_open(const char* name, bool fail) {
  Devices& d = Table();
  std::lock_guard lock(d.mutex);
  if (fail)
    d.failing.insert(name);
  else
    d.failing.erase(name);
}

void simsrl_reset_devices() {
  Devices& d = Table();
  std::lock_guard lock(d.mutex);
  // The handle counter is not restarted, so a handle from before the reset can't match a device
  // opened after it.
  d.open.clear();
  d.totals.clear();
  d.failing.clear();
}
}
