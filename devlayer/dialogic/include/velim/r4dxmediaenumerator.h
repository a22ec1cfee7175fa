// Which voice-board channels are voice channel devices, and the entries the
// device reads back when it opens.
#pragma once
#include "velim/r4dxbaseenumerator.h"

class CR4DxMediaEnumerator : public CR4DxBaseEnumerator {
 public:
  CR4DxMediaEnumerator() : CR4DxBaseEnumerator(TECHTYPE_R4DxMedia, RESTYPE_Media) {}
  CR4DxMediaEnumerator(TECHTYPE tech, RESTYPE res) : CR4DxBaseEnumerator(tech, res) {}

  bool WriteTechEntries(CTechProfile& profile, int channelHandle) override;
  const char* GetDevNamePrefix() override { return "R4DxMedia"; }
  bool IsTechDevice(bool* isTech) override;
};
