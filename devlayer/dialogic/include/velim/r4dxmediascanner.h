// The scanner of the voice channel technology (TECHTYPE_R4DxMedia).
#pragma once
#include "velim/r4dxbasescanner.h"

// Supplies only the resource type, technology type and enumerator of the voice channels; DoScan
// comes from CR4DxBaseScanner, and this class adds no state.
class CR4DxMediaScanner : public CR4DxBaseScanner {
 public:
  CR4DxMediaScanner() = default;
  CR4DxMediaScanner(const CR4DxMediaScanner&) = default;
  CR4DxMediaScanner& operator=(const CR4DxMediaScanner&) = default;
  ~CR4DxMediaScanner() override;

  RESTYPE GetResType() override;
  TECHTYPE GetTechType() override;
  bool GetEnumerator(std::unique_ptr<CDeviceEnumerator>* enumerator) override;
};
