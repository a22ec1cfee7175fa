// Questions about the configuration, the translations between the two
// numberings and the open devices. They read the maps without the manager
// lock: the maps change only during initialisation and shutdown.
#include "devmgr_internal.h"

// The pointer leads into the map and is valid only until the device closes, when its record is
// erased. A missing record is an error here, so this is no quiet test for whether a device is
// open.
bool GetDevInfoPtr(RESTYPE res, int resIndex, DEVINFO** info) {
  *info = nullptr;
  try {
    DevMap* devs = MgrData().devs;
    auto it = devs ? devs->find(DevKey{res, resIndex}) : DevMap::iterator();
    if (devs && it != devs->end()) {
      *info = &it->second;
      return true;
    }
  } catch (...) {
    return MGRSTORE(), StlErr_(45, "CDevMgr::GetDevInfoPtr");
  }
  return MGRSTORE(), Err_(44, "CDevMgr::GetDevInfoPtr() %s[%d] has not been opened. You must open "
                              "this Resource before attempting use it.",
                          ResTypeToStr(res), resIndex);
}

bool CDevMgr::GetDevPtr(RESTYPE res, int resIndex, CDev** dev) {
  *dev = nullptr;
  DEVINFO* info = nullptr;
  if (!DevMgrInit() || !GetDevInfoPtr(res, resIndex, &info)) return false;
  *dev = info->pDev;
  return true;
}

bool CDevMgr::GetResTypeCount(int* count) {
  *count = 0;
  if (!DevMgrInit()) return false;
  *count = static_cast<int>(MgrData().res->size());
  return true;
}

// The caller's array must have room for GetResTypeCount entries, as no size is passed. The types
// come in ascending order.
bool CDevMgr::GetResTypes(RESTYPE* types) {
  if (!DevMgrInit()) return false;
  for (const auto& [res, store] : *MgrData().res) *types++ = res;
  return true;
}

bool CDevMgr::GetResDevCount(RESTYPE res, int* count) {
  *count = 0;
  if (!DevMgrInit()) return false;
  // An unknown resource type is no error: the count stays 0 and the call succeeds.
  if (RESSTORE* store = FindResStore(res)) *count = store->iDevCount;
  return true;
}

bool CDevMgr::GetTechTypeCount(int* count) {
  *count = 0;
  if (!DevMgrInit()) return false;
  *count = static_cast<int>(MgrData().techs->size());
  return true;
}

// Needs an array of GetTechTypeCount entries. A simulated technology that takes no part is listed
// too, with a device count of 0.
bool CDevMgr::GetTechTypes(TECHTYPE* types) {
  if (!DevMgrInit()) return false;
  for (const auto& [tech, store] : *MgrData().techs) *types++ = tech;
  return true;
}

bool CDevMgr::GetTechDevCount(TECHTYPE tech, int* count) {
  *count = 0;
  if (!DevMgrInit()) return false;
  if (TECHSTORE* store = FindTechStore(tech)) *count = store->iDevCount;
  return true;
}

bool CDevMgr::TechToRes(TECHTYPE tech, int techIndex, RESTYPE* res, int* resIndex) {
  *res = RESTYPE_Undefined;
  *resIndex = -1;
  if (!DevMgrInit()) return false;
  TECHSTORE* store = FindTechStore(tech);
  if (!store)
    return MGRSTORE(), Err_(21, "Unknown TechType TechToRes(%s,%d..)", ShortTech(tech), techIndex);
  // Also turns away technologies with a count of 0, so a first resource index of -1 never enters
  // the sum below.
  if (techIndex < 0 || techIndex >= store->iDevCount)
    return MGRSTORE(), Err_(22, "TechIndex out of range TechToRes(%s,%d,...)", ShortTech(tech),
                            techIndex);
  *res = store->eResType;
  *resIndex = store->iFirstResIndex + techIndex;
  return true;
}

// The reverse of TechToRes. Blocks of one resource type do not overlap, so the first match is the
// only one. With a block of 1 device from 0 and one of 4 from 1, resource index 3 falls in the
// second and gives technology index 2.
bool CDevMgr::ResToTech(RESTYPE res, int resIndex, TECHTYPE* tech, int* techIndex) {
  *tech = TECHTYPE_Undefined;
  *techIndex = -1;
  if (!DevMgrInit()) return false;
  if (!FindResStore(res))
    return MGRSTORE(), Err_(19, "Unknown ResType ResToTech(%s,...)", ShortRes(res));
  for (const auto& [t, store] : *MgrData().techs) {
    // Technologies of other types have their own numbering, and a negative first index marks one
    // left out of it.
    if (store.eResType != res || store.iFirstResIndex < 0) continue;
    if (resIndex >= store.iFirstResIndex && resIndex < store.iFirstResIndex + store.iDevCount) {
      *tech = t;
      *techIndex = resIndex - store.iFirstResIndex;
      return true;
    }
  }
  // Negative indexes end here too, since every block starts at 0 or above.
  return MGRSTORE(), Err_(20, "Manager ResIndex out of range ResToTech(%s,%d,...)", ShortRes(res),
                          resIndex);
}
