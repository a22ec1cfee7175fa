// CSPVrScanner: finds the SpeechPearl installation (Velim.INI [SpeechPearl]
// PhilipsDir), checks that an engine can be made there, and writes its file
// locations, one recogniser per voice channel that supports barge-in, and
// the default resources, attributes and result types.
#pragma once
#include "velim/scanmgr.h"

class CSPVrScanner : public CTechScanner {
 public:
  CSPVrScanner() = default;
  CSPVrScanner(const CSPVrScanner&) = default;
  CSPVrScanner& operator=(const CSPVrScanner&) = default;
  ~CSPVrScanner() override = default;

  RESTYPE GetResType() override { return RESTYPE_VR; }
  TECHTYPE GetTechType() override { return TECHTYPE_SPVR; }
  bool DoScan(int firstTechIndex, int* devCount) override;

  bool GetPhilipsDir(char* buffer, int size, bool* found);
  bool WriteAutoParamInfo(int) { return true; }
  bool WriteCommonRegInfo();
  bool ProcessCSPMediaDevices(int* count);
};
