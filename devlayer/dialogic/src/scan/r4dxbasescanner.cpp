// CR4DxBaseScanner: one technology's scan over its enumerator of the walk.
#include "velim/r4dxbasescanner.h"

// Drives an enumerator from GetEnumerator to its end, writing each device found to the profile and
// counting it only after its write and Advance have succeeded.
CR4DxBaseScanner::~CR4DxBaseScanner() = default;

bool CR4DxBaseScanner::DoScan(int firstTechIndex, int* devCount) {
  *devCount = 0;
  std::unique_ptr<CDeviceEnumerator> walk;
  if (!GetEnumerator(&walk)) return false;
  bool more = false;
  if (!walk->Next(&more)) return false;
  while (more) {
    if (!walk->WriteDevInfo(*m_pProfile, firstTechIndex) || !walk->Advance()) return false;
    ++*devCount;
    if (!walk->Next(&more)) return false;
  }
  return true;
}
