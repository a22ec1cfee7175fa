// What a digital span tells about how its time slots are signalled.
#pragma once

#include "board/access.h"

namespace simboard {

// True for a time slot or span board signalled on a D channel (ISDN spans)
// rather than by signalling bits (T1 robbed bits, E1 channel-associated),
// and for a handle of no span.
bool SignalledOnDChannel(Access& a, int dev);

}  // namespace simboard
