// The scanner of the call-control trunk (TECHTYPE_R4GcTrunk): one entry per
// time slot of every digital span, B channel of every BRI station, channel
// of every IP board and circuit of every SS7 trunk, in that order, with what
// the trunk reads when it opens. Errors are reported under
// "R4GcTrunkScanner", those of the BRI, IP and SS7 boards under
// "R4GcBRIScannerHelper", "R4GcIPScannerHelper" and "R4GcSS7ScannerHelper".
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

  // The flags of a BRI, IP or SS7 channel's entry.
  enum class Column { Bri, Ip, Ss7 };
  void PrepareEntry(Column column, int board, int channel);

  // Whether Velim.INI [NFAS] lists the board ("dtiB1").
  static bool IsNFAS(const char* board, bool* listed);
  bool ScanDtiBoard(int board, int* count);
  bool ScanDtiChannel(int board, int channel, int handle);
  bool SetDtiHandleDependentEntries(int handle);
  bool SetProfileFeatures();
  static bool GetDtiXmitSlot(int handle, int* slot);
  // A DM3 time slot and its voice channel; *fixed when the line device has
  // one fixed to it.
  bool LinkDM3TrunkWithMedia(const char* device, bool* fixed);
  bool LinkDM3MediaTrunkPairFixed(const char* voice, const char* trunk);
  bool LinkDM3MediaTrunkPairFlexible(const char* trunk);
  static bool GetGcXmitSlot(long linedev, int* slot);

  bool ScanBRIBoard(int board, int* count);
  bool ScanBRIChannel(int board, int channel);
  bool SetBRIHandleDependentEntries();
  bool SetBRIEntries();
  bool GetIPBoardCount(int* count);
  bool ScanIPBoard(int board, int* count);
  bool ScanIPChannel(int board, int channel);
  bool SetIPHandleDependentEntries();
  bool LinkAvailableDM3MediaToThisTrunk(const char* device);
  bool ScanDkBoard(int* count);
  bool ScanDkChannel(int trunk, int channel);

  int m_index = 0;
  bool m_dm3 = false;
  bool m_mediaPath = false;  // the IP board was opened through its media board
  Entry m_entry;
};
