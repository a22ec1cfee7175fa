// Parties of a conference by the resource they are: the device lists them by
// technology, the customer names them by resource type and index.
#pragma once
#include "velim/confdev.h"

// The resource of party 'partyIndex'; false when the device refused
// (it has reported why).
bool PartyResource(CConfDev& conf, int partyIndex, RESTYPE* res, int* resIndex);
// The first party that is the resource, or -1 when none is; false when a
// device call failed.
bool FindPartyIndex(CConfDev& conf, RESTYPE res, int resIndex, int* partyIndex);
