// CDeviceEnumerator: the walk over a board technology's devices that its
// scanner drives (Next, WriteDevInfo, Advance, Next ...).
#include "velim/profile.h"
#include "velim/scanmgr.h"

namespace {
// Size in bytes of the buffer for a description or a device name.
constexpr int kInfoSize = 128;
}

CDeviceEnumerator::~CDeviceEnumerator() = default;

TECHTYPE CDeviceEnumerator::GetTechType() { return m_eTechType; }
RESTYPE CDeviceEnumerator::GetResType() { return m_eResType; }

bool CDeviceEnumerator::Start() {
  m_iCount = 0;
  m_iBaseIndex = 0;
  m_bStarted = true;
  return Reset();
}

bool CDeviceEnumerator::Next(bool* found) {
  *found = false;
  // The first call starts the walk by itself, so a scanner need not call Start.
  if (!m_bStarted && !Start()) return false;
  return FindNext(found);
}

// The device is counted before it is closed, so it counts even when closing fails.
bool CDeviceEnumerator::Advance() {
  ++m_iCount;
  return CloseCurrent();
}

bool CDeviceEnumerator::WriteDevInfo(CTechProfile& profile, int baseIndex) {
  if (!m_bStarted && !Start()) return false;
  // Set before WriteDevEntries so that the technology's own entries can already use the base
  // index.
  m_iBaseIndex = baseIndex;
  if (!WriteDevEntries(profile)) return false;
  char text[kInfoSize];
  int needed = 0;
  TECHTYPE tech = GetTechType();
  int index = GetCurrentIndex();
  // One buffer serves both texts, so the description has to be stored before GetDevName overwrites
  // it. The chain ends at the first failure.
  return GetDescription(text, sizeof text, &needed) &&
         profile.SetDevStr(tech, index, REGID_Description, text) &&
         GetDevName(text, sizeof text, &needed) &&
         profile.SetDevStr(tech, index, REGID_DevName, text);
}
