// Which voice-board channels have an analog line interface, and the entries
// the analog trunk reads back when it opens.
#pragma once
#include "velim/r4dxbaseenumerator.h"

class CR4AgTrunkEnumerator : public CR4DxBaseEnumerator {
 public:
  CR4AgTrunkEnumerator() : CR4DxBaseEnumerator(TECHTYPE_R4AgTrunk, RESTYPE_Trunk) {}

  bool WriteTechEntries(CTechProfile& profile, int channelHandle) override;
  const char* GetDevNamePrefix() override { return "R4AgTrunk"; }
  bool IsTechDevice(bool* isTech) override;
};
