// One device of the voice object (its trunk or its media resource): the
// open device, what the object knows of it and what its monitor reports.
#pragma once
#include "comobject/device_waits.h"

class CDev;

struct VoiceDevice {
  // Pending kinds of the waits: which device a pending command belongs to.
  static constexpr int kTrunk = 1;
  static constexpr int kMedia = 2;

  CDev* dev = nullptr;   // forgotten once the device reported Closed (the layer deletes it then)
  bool assigned = false;
  long channel = -1;     // the TrunkChannel or MediaChannel property
  DeviceSignals signals;
};
