/*
 * Passes each monitor callback on to two monitors in a fixed order, m_first before m_second, with
 * the same arguments. Their return values are dropped and true is returned, so a failure in the
 * first neither stops the second nor reaches the caller.
 */
#include "velim/devmonitor.h"

bool CDevMonitorPair::OnOperationComplete(bool result) {
  m_first.OnOperationComplete(result);
  m_second.OnOperationComplete(result);
  return true;
}

bool CDevMonitorPair::OnTechEvent(const CEvent& event) {
  m_first.OnTechEvent(event);
  m_second.OnTechEvent(event);
  return true;
}

bool CDevMonitorPair::OnNotify(NOTIFYTYPE type, bool value) {
  m_first.OnNotify(type, value);
  m_second.OnNotify(type, value);
  return true;
}

bool CDevMonitorPair::OnStateChange(DEVSTATE oldState, DEVSTATE newState, bool success,
                                    const char* file, int line) {
  m_first.OnStateChange(oldState, newState, success, file, line);
  m_second.OnStateChange(oldState, newState, success, file, line);
  return true;
}

bool CDevMonitorPair::Release() {
  m_first.Release();
  m_second.Release();
  return true;
}
