// Shared by the sources of the station-interface device.
#pragma once
#include <cstdint>

#include "vendor/station.h"
#include "velim/errors.h"

#define SIERR() ErrStore("R4SiTrunk", __LINE__)
#define SIGSERR() ErrStore("R4SiTrunkGS", __LINE__)

// Technology timers: the ringing of a call, a wait for a key event.
constexpr unsigned char kSiCallTimer = 1;
constexpr unsigned char kSiKeyTimer = 2;
// The parameter that sets the keys' DTMF digit mode.
constexpr int32_t kSiParmDigitMode = 1;

// A caller's -1 is the library's "not given", and back.
inline int32_t SiValue(int v) { return v == -1 ? SiNotGiven : v; }
inline int SiShown(int32_t v) { return v == SiNotGiven ? -1 : v; }
