// COsrVrScanner: checks that the OpenSpeech recogniser and endpointer work
// here, then writes one OSR recogniser per voice channel that supports
// barge-in, bound to that channel as proxy server, and the technology's
// default grammars and settings.
#pragma once
#include "velim/scanmgr.h"

class COsrVrScanner : public CTechScanner {
 public:
  COsrVrScanner() = default;
  COsrVrScanner(const COsrVrScanner&) = default;
  COsrVrScanner& operator=(const COsrVrScanner&) = default;
  ~COsrVrScanner() override = default;

  RESTYPE GetResType() override { return RESTYPE_VR; }
  TECHTYPE GetTechType() override { return TECHTYPE_OsrVR; }
  bool DoScan(int firstTechIndex, int* devCount) override;

 private:
  bool WriteAutoParamInfo(int) { return true; }
  bool WriteCommonRegInfo();
  bool IsOsrInstalled();
  bool ProcessMediaDevices(int* count);
};
