// CNuVrScanner: when a Java virtual machine and the bridge class NuVrSCMan
// are reachable and a test speech channel opens and closes, writes one
// SpeechObjects recogniser per voice channel with barge-in and the class,
// template and channel defaults the device reads. Otherwise it warns and
// writes nothing, and the scan still succeeds.
#pragma once
#include "velim/scanmgr.h"

class CNuVrScanner : public CTechScanner {
 public:
  RESTYPE GetResType() override { return RESTYPE_VR; }
  TECHTYPE GetTechType() override { return TECHTYPE_NuVR; }
  bool DoScan(int firstTechIndex, int* devCount) override;

 private:
  bool ProcessMediaDevices(int* count);
  bool WriteCommonRegInfo();
};
