/*
 * Counts the users of one vendor handle, opening and closing it through the kind's OpenVendor and
 * CloseVendor. Both run with the kind's Lock held.
 */
#include "sharedboard.h"

CStaticCritSec g_globalCallLock;

GlobalCallLibState& GlobalCallState() {
  static GlobalCallLibState state;
  return state;
}

bool CSharedDevice::IsOpen() {
  CCritSecLock lock(Lock());
  return m_handle != -1;
}

int CSharedDevice::Users() {
  CCritSecLock lock(Lock());
  return m_users;
}

bool CSharedDevice::GetHandle(int* handle) {
  CCritSecLock lock(Lock());
  if (m_handle == -1) {
    int opened = -1;
    // A failed open changes neither handle nor count, so the next caller tries again.
    if (!OpenVendor(&opened)) return false;
    m_handle = opened;
  }
  ++m_users;
  *handle = m_handle;
  return true;
}

bool CSharedDevice::Close() {
  CCritSecLock lock(Lock());
  if (m_handle == -1) return true;
  if (m_users > 1) {
    --m_users;
    return true;
  }
  if (!CloseVendor(m_handle)) return false;
  m_handle = -1;
  m_users = 0;
  return true;
}

void CSharedDevice::CloseAll() {
  CCritSecLock lock(Lock());
  if (m_handle != -1 && CloseVendor(m_handle)) m_handle = -1;
  m_users = 0;
}
