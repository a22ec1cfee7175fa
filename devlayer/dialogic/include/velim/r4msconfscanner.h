// The scanner of the MSI conferences (TECHTYPE_R4MsConf): half the DSP
// resources of each MSI board.
#pragma once
#include "velim/r4confscanner.h"

class CR4MsConfScanner : public CR4ConfScanner {
 public:
  CR4MsConfScanner() = default;
  CR4MsConfScanner(const CR4MsConfScanner&) = default;
  CR4MsConfScanner& operator=(const CR4MsConfScanner&) = default;
  ~CR4MsConfScanner() override;

  RESTYPE GetResType() override { return RESTYPE_Conf; }
  TECHTYPE GetTechType() override { return TECHTYPE_R4MsConf; }
  bool DoScan(int firstTechIndex, int* devCount) override;
};
