// The scanner of the MSI stations (TECHTYPE_R4MsTrunk): one trunk entry per
// station of each MSI board. Device indexes come from the scanner's own
// counter, so a second scan continues where the first ended.
#pragma once
#include "velim/scanmgr.h"

class CR4MsTrunkScanner : public CTechScanner {
 public:
  CR4MsTrunkScanner() = default;
  CR4MsTrunkScanner(const CR4MsTrunkScanner&) = default;
  CR4MsTrunkScanner& operator=(const CR4MsTrunkScanner&) = default;
  ~CR4MsTrunkScanner() override;

  RESTYPE GetResType() override { return RESTYPE_Trunk; }
  TECHTYPE GetTechType() override { return TECHTYPE_R4MsTrunk; }
  bool DoScan(int firstTechIndex, int* devCount) override;

 private:
  bool StationScan(int board, int stations, int* count);
  bool SetDM3Restrictions(const char* station, const char* reserved);

  int m_nextIndex = 0;
};
