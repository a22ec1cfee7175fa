// Which device monitor a thread reports to, for reports that name none.
#include <exception>
#include <map>
#include <string>

#include "platform/debug.h"
#include "platform/process.h"
#include "velim/critsec.h"
#include "velim/ovglobal.h"

namespace {

CStaticCritSec g_registryLock;

// Built on first use, so a call made during static initialisation still finds a constructed map.
// Callers hold g_registryLock while they use the reference.
std::map<DWORD, CDevMonitor*>& Registry() {
  static std::map<DWORD, CDevMonitor*> registry;
  return registry;
}

void TraceException(const std::exception& e) {
  OutputDebugString((std::string(e.what()) + "\n").c_str());
}

}  // namespace

// The map keeps only the address, so the monitor must be unregistered, on this same thread, before
// it is destroyed.
bool RegisterDevMonitorOnThread(CDevMonitor& monitor) {
  CCritSecLock lock(g_registryLock);
  try {
    Registry().emplace(GetCurrentThreadId(), &monitor);
  } catch (const std::exception& e) {
    TraceException(e);
    return false;
  }
  return true;
}

bool UnRegisterDevMonitorOnThread(CDevMonitor& monitor) {
  CCritSecLock lock(g_registryLock);
  auto it = Registry().find(GetCurrentThreadId());
  // Compares the address so that a monitor cannot remove an entry that belongs to another one.
  if (it != Registry().end() && it->second == &monitor) Registry().erase(it);
  return true;
}

bool GetDevMonitorFromThread(CDevMonitor** monitor) {
  CCritSecLock lock(g_registryLock);
  auto it = Registry().find(GetCurrentThreadId());
  *monitor = it != Registry().end() ? it->second : nullptr;
  return true;
}
