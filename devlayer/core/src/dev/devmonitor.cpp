#include "velim/devmonitor.h"

CDevMonitor::~CDevMonitor() { m_dev = nullptr; }

bool CDevMonitor::OnOperationComplete(bool) { return true; }
bool CDevMonitor::OnTechEvent(const CEvent&) { return true; }
bool CDevMonitor::OnNotify(NOTIFYTYPE, bool) { return true; }
bool CDevMonitor::OnStateChange(DEVSTATE, DEVSTATE, bool, const char*, int) { return true; }
bool CDevMonitor::Release() { return true; }

// The device is stored for the client to read back; the monitor never
// changes it.
bool CDevMonitor::SetDev(const CDev& dev) {
  m_dev = const_cast<CDev*>(&dev);
  return true;
}

bool CDevMonitor::GetDev(CDev** dev) const {
  *dev = m_dev;
  return true;
}
