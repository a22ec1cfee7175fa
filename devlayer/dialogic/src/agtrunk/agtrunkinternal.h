// Shared by the sources of the analog trunk device.
#pragma once
#include "velim/errors.h"

#define AGERR() ErrStore("R4AgTrunk", __LINE__)
#define AGGSERR() ErrStore("R4AgTrunkGs", __LINE__)

// Channel status transitions the trunk hears: rings, ring off, loop current
// off and wink (the board's own mask bits, not the event codes).
constexpr unsigned kAgOpenEventMask = 0x59;
// Mask bits a client may add to the open mask (wink, loop current reversal
// and the like); these may not be added.
constexpr unsigned kAgRefusedMaskBits = 0x86 | 0x80100;
// Board parameter set at every open, and its value.
constexpr unsigned long kAgBoardParm = 0x2080040E;
constexpr int kAgBoardParmValue = 25;
// Channel parameters: the caller-ID mode (1 off, 2 on) and caller-ID enable.
constexpr unsigned long kAgCallerIdModeParm = 0x28000001;
constexpr unsigned long kAgCallerIdEnableParm = 0x20000E04;
// Technology timers.
constexpr unsigned char kAgOnHookDelayTimer = 0;
constexpr unsigned char kAgCstWaitTimer = 1;
// Technology message: look at the line for a call that is ringing already.
constexpr unsigned char kAgLookForRingMsg = 0;
// Caller-ID work buffer of the voice library's reads.
constexpr int kAgCallerIdBuffer = 300;
