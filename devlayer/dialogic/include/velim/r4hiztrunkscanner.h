// The scanner of the high-impedance monitoring trunk (TECHTYPE_R4HizTrunk).
// The board pairs are configured by hand in the [HIZ] section of Velim.INI,
// one line "<user-side board> <network-side board> <protocol>" per pair; the
// user-side board's channels become devices, each linked to a free voice
// channel that can record.
#pragma once
#include "velim/scanmgr.h"

class CR4HizTrunkScanner : public CTechScanner {
 public:
  CR4HizTrunkScanner() = default;
  CR4HizTrunkScanner(const CR4HizTrunkScanner&) = default;
  CR4HizTrunkScanner& operator=(const CR4HizTrunkScanner&) = default;
  ~CR4HizTrunkScanner() override;

  RESTYPE GetResType() override { return RESTYPE_Trunk; }
  TECHTYPE GetTechType() override { return TECHTYPE_R4HizTrunk; }
  bool DoScan(int firstTechIndex, int* devCount) override;

  // Whether [HIZ] lists the board (from 1), on its user side, and the pair's
  // call-logging open string; false only on error.
  static bool IsHiz(int board, bool* listed, bool* userSide, char* openString, int size);
  static bool CreateHizOpenString(char* buffer, int size, const char* protocol, int userBoard, int networkBoard);
  // Restricts 'count' free voice channels, from index - count, to listen to
  // high-impedance trunks.
  bool RestrictNetworkSideMedia(int count, int index);

 private:
  bool ScanDtiBoard(int boardIndex, int* count);
  bool ScanHizChannel(int board, int channel);
  bool GetPartnerBoardNumber(int board, int* partner);
  bool GetDtiXmitSlot(int board, int channel, int* slot);
  bool LinkHizTrunkWithMedia(int index, const char* devName);

  char m_openString[128] = {};
  int m_nextIndex = 0;
};
