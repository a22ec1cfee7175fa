// CNu8VrScanner: when the Nuance 8 recognition client can be used here
// (NUANCE and ORVELNUANCE8PACKAGE set, a client configuration buildable),
// writes one recogniser per voice channel with barge-in, bound to it as
// proxy server, and the speech-channel parameters and grammar names the
// device reads at open. Without the client it warns and writes nothing.
#pragma once
#include "velim/scanmgr.h"

class CNu8VrScanner : public CTechScanner {
 public:
  CNu8VrScanner() = default;
  CNu8VrScanner(const CNu8VrScanner&) = default;
  CNu8VrScanner& operator=(const CNu8VrScanner&) = default;
  ~CNu8VrScanner() override = default;

  RESTYPE GetResType() override { return RESTYPE_VR; }
  TECHTYPE GetTechType() override { return TECHTYPE_Nu8VR; }
  bool DoScan(int firstTechIndex, int* devCount) override;

 private:
  void GetPcAddresses();
  bool IsNuanceInstalled();
  bool ProcessMediaDevices(int* count);
  bool WriteR4DxMediaInfo(int device, int channel);
  bool WriteCommonRegInfo();
  bool WriteAutoParamInfo() { return true; }

  char rmParam[260] = {};
};
