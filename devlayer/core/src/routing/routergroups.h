// The process-wide table of technology groups: runs of devices of one
// technology that route alike, built once from the device manager's
// technologies and the profile.
#pragma once
#include "velim/enums.h"

struct TECHGROUP {
  RESTYPE eResType;
  TECHTYPE eTechType;
  TECHTYPE eProxyServerTechType;
  LISTENTYPE eListenType;
  LISTENBUSTYPE eListenBusType;
  int iFirst;
  int iLast;
};

constexpr int kMaxTechGroups = 256;

// Builds the table on the first call of the process; false (reported) when
// that build failed, now or earlier.
bool EnsureTechGroups();
int TechGroupCount();
const TECHGROUP& TechGroup(int i);
