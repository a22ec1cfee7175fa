// The process-wide pool of the CNF conference devices, shared by their
// sources; changed only under the conference lock (g_confPartyLock).
#pragma once
#include <map>
#include <string>

#include "confparties.h"
#include "r4cnfconf.h"
#include "velim/errors.h"

#define CNFERR() ErrStore("R4CnfConf", __LINE__)

struct CnfPoolState {
  int boardHandle = -1;
  std::string boardName;
  int devCount = 0;
  int attached = 0;
  std::map<std::string, int>* confMap = nullptr;
  std::map<std::string, CnfPartyRes*>* partyMap = nullptr;
};

CnfPoolState& CnfPool();
