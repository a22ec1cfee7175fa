// State-table rows and the search for a chain of event-driven state changes.
#pragma once
#include "velim/enums.h"

// One row of a device class's state table: a command allowed in a from-state
// and its transitional state, or (COMMAND_NONE) a change allowed by an event.
struct STATETABLEROW {
  DEVSTATE eFrom;
  COMMAND eCommand;
  DEVSTATE eTo;
};

// Depth-first search over the COMMAND_NONE rows (alternatives in table
// order, no state twice on a path) for a way from 'from' to 'to'. On success
// *length is the number of states from 'from' up to, not including, 'to';
// at most 'capacity' of them are copied to path. *found tells whether a way
// exists. False only when a path would exceed 32 states (error reported).
bool FindStatePath(const STATETABLEROW* rows, int rowCount, DEVSTATE from, DEVSTATE to,
                   DEVSTATE* path, int capacity, int* length, bool* found);
