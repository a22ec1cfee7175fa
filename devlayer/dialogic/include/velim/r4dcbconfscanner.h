// The scanner of the DCB conferences (TECHTYPE_R4DcbConf): the conferences
// each DSP of each DCB board can hold.
#pragma once
#include "velim/r4confscanner.h"

class CR4DcbConfScanner : public CR4ConfScanner {
 public:
  CR4DcbConfScanner() = default;
  CR4DcbConfScanner(const CR4DcbConfScanner&) = default;
  CR4DcbConfScanner& operator=(const CR4DcbConfScanner&) = default;
  ~CR4DcbConfScanner() override;

  RESTYPE GetResType() override { return RESTYPE_Conf; }
  TECHTYPE GetTechType() override { return TECHTYPE_R4DcbConf; }
  bool DoScan(int firstTechIndex, int* devCount) override;

  // The conferences a DSP with that many free resources holds.
  static int ConferencesFor(int freeResources);
};
