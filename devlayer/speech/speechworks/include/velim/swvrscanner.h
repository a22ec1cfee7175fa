// CSwVrScanner: checks that the SpeechWorks dialog-module library works and
// writes one recogniser per voice channel, with the standard service, the
// dialog module of each recognition kind and the auto-open loads of
// Velim.INI [SpeechWorks] (Service<n>, Dialog<n>, Vocabulary<n>).
#pragma once
#include "velim/scanmgr.h"

class CSwVrScanner : public CTechScanner {
 public:
  CSwVrScanner() = default;
  CSwVrScanner(const CSwVrScanner&) = default;
  CSwVrScanner& operator=(const CSwVrScanner&) = default;
  ~CSwVrScanner() override = default;

  RESTYPE GetResType() override { return RESTYPE_VR; }
  TECHTYPE GetTechType() override { return TECHTYPE_SWVR; }
  bool DoScan(int firstTechIndex, int* devCount) override;

 private:
  bool WriteCommonRegInfo();
  bool GetNextService(int n, char* buffer, int size, bool* found);
  bool GetNextDialog(int n, char* buffer, int size, bool* found);
  bool GetNextVocab(int n, char* buffer, int size, bool* found);
  bool WriteAutoParamInfo(int device);
  bool WriteResourceInfo(int device);
};
