// The scanner of the GammaLink fax channel (TECHTYPE_R4GrtFax): one device
// per channel the GammaFax library offers, at index channel - 1.
#pragma once
#include "velim/scanmgr.h"

class CR4GrtFaxScanner : public CTechScanner {
 public:
  CR4GrtFaxScanner() = default;
  CR4GrtFaxScanner(const CR4GrtFaxScanner&) = default;
  CR4GrtFaxScanner& operator=(const CR4GrtFaxScanner&) = default;
  ~CR4GrtFaxScanner() override;

  RESTYPE GetResType() override { return RESTYPE_Fax; }
  TECHTYPE GetTechType() override { return TECHTYPE_R4GrtFax; }
  // *devCount is the highest channel written.
  bool DoScan(int firstTechIndex, int* devCount) override;

 private:
  bool WriteDevProfile(int channel, int slot);
};
