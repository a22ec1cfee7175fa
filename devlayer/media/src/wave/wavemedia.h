// CWaveMedia: a sound card as a media device (TECHTYPE_WaveMedia 2004), the
// wave device (velim/wave.h) with nothing added; its wave-in and wave-out
// ids come from the profile (REGID_WaveInId, REGID_WaveOutId).
#pragma once
#include "wave.h"

class CWaveMedia : public CWave {
 public:
  static TECHTYPE GetClassTechType() { return TECHTYPE_WaveMedia; }
  static RESTYPE GetClassResType() { return RESTYPE_Media; }
  static bool GetClassRouterInfoFactory(CRouterInfoFactory** factory) {
    return GetSharedRouterInfoFactory(factory);
  }
  TECHTYPE GetTechType() override { return TECHTYPE_WaveMedia; }
};
