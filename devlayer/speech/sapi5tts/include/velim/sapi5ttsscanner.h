// CSapi5TTSScanner: writes the installed voices of the speech-interface
// layer (with their attributes), one personality per voice, and one
// CSapi5TTS device per voice channel and per wave device. Runs after the
// media scanners. Errors and warnings carry the source "Sapi5TTSScanner".
#pragma once
#include "sapi/tts/sapi5.h"
#include "velim/scanmgr.h"

class CSapi5TTSScanner : public CTechScanner {
 public:
  RESTYPE GetResType() override { return RESTYPE_TTS; }
  TECHTYPE GetTechType() override { return TECHTYPE_Sapi5TTS; }
  bool DoScan(int firstTechIndex, int* devCount) override;

 private:
  bool ProcessVoices();
  bool WriteVoiceInfo(sapitts::ISpObjectToken& token, int v);
  bool WritePersonality(int p, int v);
  bool ProcessMediaDevices(int* count);
  bool WriteAutoParamInfo() { return true; }
};
