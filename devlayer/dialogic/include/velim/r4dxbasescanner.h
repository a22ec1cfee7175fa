// The scan over any enumerator of the voice-board walk.
#pragma once
#include <memory>

#include "velim/scanmgr.h"

class CR4DxBaseScanner : public CTechScanner {
 public:
  CR4DxBaseScanner(const CR4DxBaseScanner&) = default;
  CR4DxBaseScanner& operator=(const CR4DxBaseScanner&) = default;
  ~CR4DxBaseScanner() override;

  bool DoScan(int firstTechIndex, int* devCount) override;
  // A new enumerator of the technology; false after a report.
  virtual bool GetEnumerator(std::unique_ptr<CDeviceEnumerator>* enumerator) = 0;

 protected:
  CR4DxBaseScanner() = default;
};
