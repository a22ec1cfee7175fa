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

// The rows every resource class's table starts with: open, close, reset,
// abort's end and the availability changes.
#define STATETABLE_LIFECYCLE_ROWS                                        \
  {DEVSTATE_Closed, COMMAND_Open, DEVSTATE_Opening},                     \
  {DEVSTATE_Opening, COMMAND_NONE, DEVSTATE_Idle},                       \
  {DEVSTATE_Opening, COMMAND_NONE, DEVSTATE_Closed},                     \
  {DEVSTATE_Idle, COMMAND_Close, DEVSTATE_Closing},                      \
  {DEVSTATE_Closing, COMMAND_NONE, DEVSTATE_Closed},                     \
  {DEVSTATE_ANY, COMMAND_Reset, DEVSTATE_Resetting},                     \
  {DEVSTATE_Resetting, COMMAND_NONE, DEVSTATE_Idle},                     \
  {DEVSTATE_Aborting, COMMAND_NONE, DEVSTATE_Idle},                      \
  {DEVSTATE_ANY, COMMAND_GoUnavailable, DEVSTATE_GoingUnavailable},      \
  {DEVSTATE_GoingUnavailable, COMMAND_NONE, DEVSTATE_Unavailable},       \
  {DEVSTATE_Unavailable, COMMAND_Close, DEVSTATE_Closing},               \
  {DEVSTATE_Unavailable, COMMAND_GoAvailable, DEVSTATE_GoingAvailable},  \
  {DEVSTATE_GoingAvailable, COMMAND_NONE, DEVSTATE_Idle},                \
  {DEVSTATE_GoingAvailable, COMMAND_NONE, DEVSTATE_Unavailable},

// Depth-first search over the COMMAND_NONE rows (alternatives in table
// order, no state twice on a path) for a way from 'from' to 'to'. On success
// *length is the number of states from 'from' up to, not including, 'to';
// at most 'capacity' of them are copied to path. *found tells whether a way
// exists. False only when a path would exceed 32 states (error reported).
bool FindStatePath(const STATETABLEROW* rows, int rowCount, DEVSTATE from, DEVSTATE to,
                   DEVSTATE* path, int capacity, int* length, bool* found);
