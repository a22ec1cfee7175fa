/*
 * Finds out which resource a party is, and at which position a resource sits, by translating each
 * party's technology through the device manager.
 */
#include "party_lookup.h"

#include "velim/devmgr.h"

bool PartyResource(CConfDev& conf, int partyIndex, RESTYPE* res, int* resIndex) {
  CONFPARTYPARAMS party{};
  return conf.GetPartyParams(partyIndex, &party) &&
         CDevMgr::TechToRes(party.eTechType, party.iTechIndex, res, resIndex);
}

bool FindPartyIndex(CConfDev& conf, RESTYPE res, int resIndex, int* partyIndex) {
  *partyIndex = -1;
  int count = 0, maxTalkers = 0, maxMonitors = 0;
  if (!conf.GetPartyCount(&count, &maxTalkers, &maxMonitors)) return false;
  for (int i = 0; i < count; ++i) {
    RESTYPE partyRes = RESTYPE_Undefined;
    int partyResIndex = -1;
    // One unreadable party ends the search with the index still -1, since a later match might not
    // be the first.
    if (!PartyResource(conf, i, &partyRes, &partyResIndex)) return false;
    if (partyRes == res && partyResIndex == resIndex) {
      *partyIndex = i;
      return true;
    }
  }
  return true;
}
