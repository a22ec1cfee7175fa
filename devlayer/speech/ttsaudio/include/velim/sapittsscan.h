// What the speech-interface scanners share: one speech device per voice
// channel and per wave device, each bound to its media device.
#pragma once
#include "velim/enums.h"

class CTechProfile;

struct SapiTtsDeviceNames {
  const char* nameFormat;         // "%u" takes the device number
  const char* descriptionFormat;  // likewise
};

// Writes the devices of 'tech' on the voice channels, then the wave devices;
// *count = the devices written. False when the profile cannot be written.
bool WriteSapiTtsMediaDevices(CTechProfile& profile, TECHTYPE tech, const SapiTtsDeviceNames& names,
                              int* count);
