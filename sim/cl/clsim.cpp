// Call-logging library: the device user attributes, set by the scenario.
#include <map>
#include <mutex>
#include <string>

#include "sim/calllog_scenario.h"
#include "vendor/calllog.h"

namespace {
std::mutex g_lock;
std::map<int, std::string> g_attrs;
}  // namespace

extern "C" {
int cl_GetUsrAttr(int dev, void** usrattr) {
  std::lock_guard guard(g_lock);
  auto it = g_attrs.find(dev);
  if (!usrattr || it == g_attrs.end()) return -1;
  *usrattr = it->second.data();
  return 0;
}

void simcl_set_usrattr(int dev, const char* text) {
  std::lock_guard guard(g_lock);
  if (text)
    g_attrs[dev] = text;
  else
    g_attrs.erase(dev);
}
}
