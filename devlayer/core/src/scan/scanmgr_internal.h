// The scan manager's static data, shared by its sources.
#pragma once
#include <utility>
#include <vector>

#include "velim/errors.h"
#include "velim/scanmgr.h"

#define SCANSTORE() ErrStore("scanmgr", __LINE__)

constexpr int kMaxExcluded = 128;

struct ScanMgrData {
  std::vector<std::pair<TECHTYPE, CTechScanner*>>* scanners = nullptr;
  TECHTYPE excluded[kMaxExcluded] = {};
  int excludedCount = 0;
  bool initDone = false;
  bool initOk = false;
  // While a scan runs.
  CTechProfile* profile = nullptr;
  int position = 0;
  bool status = false;
  CScanMonitor* monitor = nullptr;
};

ScanMgrData& ScanData();
// Reads the exclusion list of Velim.INI (errors 2 to 4).
bool LoadExclusions(ScanMgrData& d);
