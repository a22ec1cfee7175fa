// Scanners of the simulated telephone: always exactly one trunk (1001, 0)
// and one media device (2001, 0), each listening to the other. The media's
// wave devices come from Velim.INI [SimMediaScanner] WaveIn / WaveOut.
#pragma once
#include "velim/scanmgr.h"

class CSimTrunkScanner : public CTechScanner {
 public:
  RESTYPE GetResType() override { return RESTYPE_Trunk; }
  TECHTYPE GetTechType() override { return TECHTYPE_SimTrunk; }
  bool DoScan(int firstTechIndex, int* devCount) override;
};

class CSimMediaScanner : public CTechScanner {
 public:
  RESTYPE GetResType() override { return RESTYPE_Media; }
  TECHTYPE GetTechType() override { return TECHTYPE_SimMedia; }
  bool DoScan(int firstTechIndex, int* devCount) override;
};
