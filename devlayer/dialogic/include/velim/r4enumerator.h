// The walk over a board's devices shared by the voice channel, fax and analog
// trunk technologies: boards of one class from 1, each board's channels from
// 1, one open channel at a time. A technology decides which channels are its
// devices (IsTechDevice) and adds its own entries (WriteTechEntries).
#pragma once
#include "velim/scanmgr.h"

class CR4Enumerator : public CDeviceEnumerator {
 public:
  CR4Enumerator(TECHTYPE tech, RESTYPE res) : CDeviceEnumerator(tech, res) {}
  ~CR4Enumerator() override;

  bool Reset() override;
  bool FindNext(bool* more) override;
  // The entries every technology of the walk writes, then WriteTechEntries.
  virtual bool WriteCommonEntries(CTechProfile& profile);
  virtual bool WriteTechEntries(CTechProfile& profile, int channelHandle) = 0;
  virtual bool MoveNext(bool* more);
  virtual const char* GetBoardClass() = 0;
  virtual const char* GetDevNamePrefix() = 0;
  virtual bool IsTechDevice(bool* isTech) = 0;
  // The current board's channel count; false ends the walk.
  virtual bool OpenBoard(int* channelCount) = 0;
  // Opens channel n of the current board; *opened false ends the walk.
  virtual bool OpenChannel(int channel, bool* opened) = 0;

  // The board-level name of a channel name: cut after the digits that follow
  // its first "B" ("dxxxB1C2" -> "dxxxB1"); false for a name without "B".
  static bool BoardLevelName(const char* channelName, char* buffer, int size);

 protected:
  bool WriteDevEntries(CTechProfile& profile) final { return WriteCommonEntries(profile); }

  static constexpr int kChannelNameSize = 32;

  int m_iBoardCount = 0;
  int m_iBoard = 0;
  int m_iChannelCount = 0;
  int m_iChannel = 0;
  int m_hChannel = -1;
  char m_szChannelName[kChannelNameSize] = {};
};
