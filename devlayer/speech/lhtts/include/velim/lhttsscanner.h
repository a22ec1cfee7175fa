// CLHTtsScanner: when the L&H RealSpeak engine library loads, writes its 94
// personalities (47 languages, a female and a male voice each), the engine
// server settings of Velim.INI [LHRealSpeak], and one speech device per
// voice channel and per wave device, bound to it as proxy server. Without
// the library it writes nothing.
#pragma once
#include "velim/scanmgr.h"

class CLHTtsScanner : public CTechScanner {
 public:
  static constexpr int kLanguages = 47;

  CLHTtsScanner() = default;
  ~CLHTtsScanner() override = default;

  RESTYPE GetResType() override { return RESTYPE_TTS; }
  TECHTYPE GetTechType() override { return TECHTYPE_LHTTS; }
  bool DoScan(int firstTechIndex, int* devCount) override;

 private:
  bool WritePersonalities();
  bool WriteDevices(int* count);
  bool WriteDevice(int device, TECHTYPE server, int index);

  char address[256] = {};
  int port = 4242;
  char serviceName[256] = {};
  char enginePath[256] = {};
};
