// The scanner of the call-control trunk (TECHTYPE_R4GcTrunk): one entry per
// time slot of every digital span, with what the trunk reads when it opens.
// Errors are reported under "R4GcTrunkScanner".
#pragma once
#include "velim/scanmgr.h"

class CR4GcTrunkScanner : public CTechScanner {
 public:
  CR4GcTrunkScanner() = default;
  CR4GcTrunkScanner(const CR4GcTrunkScanner&) = default;
  CR4GcTrunkScanner& operator=(const CR4GcTrunkScanner&) = default;
  ~CR4GcTrunkScanner() override;

  RESTYPE GetResType() override;
  TECHTYPE GetTechType() override;
  bool DoScan(int firstTechIndex, int* devCount) override;

 private:
  // The entry being prepared.
  struct Entry {
    char devName[128] = {};
    char protocol[128] = {};
    int transmitSlot = -1;
    int board = 0, subDev = 0;
    bool resetSupported = true, needDial = true, needCPA = true, needIncoming = true;
    bool needRemoteDisconnect = false, useMakeCallBlock = false, aniSupported = false, dnisSupported = false;
    bool startLibraries = true;
    int openTimeout = 1000;
    bool useGcListen = false, attachSupported = true, ignoreAttachDelTones = false;
    bool sigInfoBufCountZero = true, useDxDialCPA = true, canGetLineDevState = true;
  };

  bool ScanDtiBoard(int board, int* count);
  bool ScanDtiChannel(int board, int channel, int handle);
  bool SetDtiHandleDependentEntries(int handle);
  bool SetProfileFeatures();

  int m_index = 0;
  bool m_dm3 = false;
  Entry m_entry;
};
