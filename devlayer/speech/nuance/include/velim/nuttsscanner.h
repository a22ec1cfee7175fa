// CNuTTSScanner: when the bridge class NuVrSCMan opens a test speech channel
// and reports Vocalizer present, writes one Vocalizer device per voice
// channel and the twelve Vocalizer voices as personalities. Otherwise it
// warns and writes nothing, and the scan still succeeds.
#pragma once
#include "velim/scanmgr.h"

class CNuTTSScanner : public CTechScanner {
 public:
  static constexpr int kVoices = 12;

  RESTYPE GetResType() override { return RESTYPE_TTS; }
  TECHTYPE GetTechType() override { return TECHTYPE_NuTTS; }
  bool DoScan(int firstTechIndex, int* devCount) override;

 private:
  bool ProcessMediaDevices(int* count);
  bool ProcessVoices();
};
