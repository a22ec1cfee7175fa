// Full-duplex routing of two scripts' devices over CDev::ListenTo. Used by
// the binding's automatic routing and by the OrvelRoute builtin.
#pragma once
#include "velim/enums.h"

class CDev;

// A listens to B, then B to A (each only when it can listen). 'pending':
// a listen completes later; the task is then suspended (and, for the first
// direction, its builtin runs again once the listen has completed). The task
// waits on the listening device itself; one that does not own it cannot
// wait: false.
bool route_devs_full_duplex(RESTYPE typeA, int indexA, RESTYPE typeB, int indexB,
                            bool* pending);
// One direction: 'listener' listens to (tech, techIndex).
bool route_one_way(TECHTYPE tech, int techIndex, bool* pending, CDev& listener, bool first);
