// The scanner of the station-interface device (TECHTYPE_R4SiTrunk): one
// device per station of every station-interface board, with the audio route
// and digit mode the device sets at open.
#pragma once
#include "velim/scanmgr.h"

class CR4SiTrunkScanner : public CTechScanner {
 public:
  CR4SiTrunkScanner() = default;
  CR4SiTrunkScanner(const CR4SiTrunkScanner&) = default;
  CR4SiTrunkScanner& operator=(const CR4SiTrunkScanner&) = default;
  ~CR4SiTrunkScanner() override;

  RESTYPE GetResType() override { return RESTYPE_Trunk; }
  TECHTYPE GetTechType() override { return TECHTYPE_R4SiTrunk; }
  bool DoScan(int firstTechIndex, int* devCount) override;
  // The first audio device and whether it has modes (-1: none), and the
  // station's parameters word; false when the capabilities cannot be read.
  virtual bool CheckAudioRouteAndParamCapabilities(const char* station, int* audioDevice, int* audioMode,
                                                   int* parameters);

 private:
  bool StationScan(int board, int stations, int* count);
  bool WriteStation(int handle, int board, int station);

  int m_nextIndex = 0;
  bool m_needMediaForIncomingCall = true;
};
