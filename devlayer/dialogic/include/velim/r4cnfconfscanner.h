// The scanner of the CNF conferences (TECHTYPE_R4CnfConf): the conferences
// of the first CNF board, scanned only when there are no DCB conferences.
#pragma once
#include "velim/r4confscanner.h"

class CR4CnfConfScanner : public CR4ConfScanner {
 public:
  CR4CnfConfScanner() = default;
  CR4CnfConfScanner(const CR4CnfConfScanner&) = default;
  CR4CnfConfScanner& operator=(const CR4CnfConfScanner&) = default;
  ~CR4CnfConfScanner() override;

  RESTYPE GetResType() override { return RESTYPE_Conf; }
  TECHTYPE GetTechType() override { return TECHTYPE_R4CnfConf; }
  bool DoScan(int firstTechIndex, int* devCount) override;

 private:
  bool IsCnfAllowed();
  bool ScanCNFBoard(int board, int handle, int first, int* devCount);
  bool WriteConfDevInfo(int first, int board, int count);
};
