// CTapiMedia (TECHTYPE_TapiMedia 2006): the wave audio of a TAPI line, the
// wave device (velim/wave.h) on the line's wave-in and wave-out ids. Its
// digits come from the line's trunk as technology message 0.
#pragma once
#include "wave.h"

class CTapiMedia : public CWave {
 public:
  static TECHTYPE GetClassTechType() { return TECHTYPE_TapiMedia; }
  static RESTYPE GetClassResType() { return RESTYPE_Media; }
  static bool GetClassRouterInfoFactory(CRouterInfoFactory** factory) {
    return GetSharedRouterInfoFactory(factory);
  }
  TECHTYPE GetTechType() override { return TECHTYPE_TapiMedia; }
};
