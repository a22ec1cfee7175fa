// Which voice-board channels carry a fax resource, and the entries the fax
// device reads back when it opens.
#pragma once
#include "velim/r4dxbaseenumerator.h"

class CR4FxFaxEnumerator : public CR4DxBaseEnumerator {
 public:
  CR4FxFaxEnumerator() : CR4DxBaseEnumerator(TECHTYPE_R4FxFax, RESTYPE_Fax) {}
  CR4FxFaxEnumerator(TECHTYPE tech, RESTYPE res) : CR4DxBaseEnumerator(tech, res) {}

  bool WriteTechEntries(CTechProfile& profile, int channelHandle) override;
  const char* GetDevNamePrefix() override { return "R4FxFax"; }
  bool IsTechDevice(bool* isTech) override;
};
