// CSapi5VRScanner: writes the installed recognisers, the grammar files and
// tunings the recogniser device reads, and one recogniser per voice channel
// that can serve it (channels without barge-in only when Velim.INI
// [Sapi5VR] MediaSupport is "all"), bound to that channel as proxy server.
#pragma once
#include "velim/scanmgr.h"

struct ISpObjectToken;

class CSapi5VRScanner : public CTechScanner {
 public:
  CSapi5VRScanner() = default;
  CSapi5VRScanner(const CSapi5VRScanner&) = default;
  CSapi5VRScanner& operator=(const CSapi5VRScanner&) = default;
  ~CSapi5VRScanner() override = default;

  RESTYPE GetResType() override { return RESTYPE_VR; }
  TECHTYPE GetTechType() override { return TECHTYPE_Sapi5VR; }
  bool DoScan(int firstTechIndex, int* devCount) override;

 private:
  bool ProcessRecognizers();
  bool WriteRecognizerInfo(ISpObjectToken* token, int r);
  bool ProcessCSPMediaDevices(int* count);
  bool ProcessAllMediaDevices(int* count);
  bool WriteR4DxMediaInfo(int device, int channel);
  bool WriteCommonRegInfo();
  bool GetDefaultGrammarPath(char* path, int size);
  bool IsNonCSPAllowed();
  bool WriteAutoParamInfo() { return true; }
};
