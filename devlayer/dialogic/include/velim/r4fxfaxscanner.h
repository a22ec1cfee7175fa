// The scanner of the fax technology (TECHTYPE_R4FxFax).
#pragma once
#include "velim/r4dxbasescanner.h"

// Gives the inherited voice-board DoScan its fax identity: two type values and a fresh enumerator,
// with no fields or scan logic added here.
class CR4FxFaxScanner : public CR4DxBaseScanner {
 public:
  CR4FxFaxScanner() = default;
  CR4FxFaxScanner(const CR4FxFaxScanner&) = default;
  CR4FxFaxScanner& operator=(const CR4FxFaxScanner&) = default;
  ~CR4FxFaxScanner() override;

  RESTYPE GetResType() override;
  TECHTYPE GetTechType() override;
  bool GetEnumerator(std::unique_ptr<CDeviceEnumerator>* enumerator) override;
};
