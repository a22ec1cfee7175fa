// CSapiTtsScanner: writes the installed modes of the mode-based speech
// interface, one personality per mode, and one CSapiTTS device per voice
// channel and per wave device. Runs after the media scanners. Errors and
// warnings carry the source "SapiTtsScanner".
#pragma once
#include "sapi/tts/sapi4.h"
#include "velim/scanmgr.h"

class CSapiTtsScanner : public CTechScanner {
 public:
  RESTYPE GetResType() override { return RESTYPE_TTS; }
  TECHTYPE GetTechType() override { return TECHTYPE_SapiTTS; }
  bool DoScan(int firstTechIndex, int* devCount) override;

 private:
  bool ProcessModes(sapitts::ITTSEnum& modes);
  bool WriteModeInfo(const sapitts::TTSMODEINFO& mode, int m);
  bool WritePersonality(int m);
  bool ProcessMediaDevices(int* count);
  bool WriteAutoParamInfo() { return true; }
};
