// The scanner of the analog trunk technology (TECHTYPE_R4AgTrunk). After every
// technology has been scanned it pairs each analog trunk with the voice
// channel and the fax channel of the same board channel, writing their
// technology indexes into each other's listen entries.
#pragma once
#include "velim/r4dxbasescanner.h"

class CTechProfile;

class CR4AgTrunkScanner : public CR4DxBaseScanner {
 public:
  CR4AgTrunkScanner() = default;
  CR4AgTrunkScanner(const CR4AgTrunkScanner&) = default;
  CR4AgTrunkScanner& operator=(const CR4AgTrunkScanner&) = default;
  ~CR4AgTrunkScanner() override;

  RESTYPE GetResType() override;
  TECHTYPE GetTechType() override;
  bool DoPostScan() override;
  bool GetEnumerator(std::unique_ptr<CDeviceEnumerator>* enumerator) override;

 private:
  // The first device of 'tech' on (board, dev), in index order.
  static bool FindDev(CTechProfile& p, TECHTYPE tech, int board, int dev, int* out);
  static bool LinkFixed(CTechProfile& p, TECHTYPE tech, int index, TECHTYPE partner);
  static bool MakePair(CTechProfile& p, TECHTYPE tech, int index, int board, int dev, TECHTYPE partner, REGID indexId);
  static bool LinkRestrict(CTechProfile& p, TECHTYPE tech, int index, TECHTYPE partner, REGID typeId, REGID indexId);
  static bool Link(CTechProfile& p, TECHTYPE tech, TECHTYPE partner, REGID typeId, REGID indexId);
};
