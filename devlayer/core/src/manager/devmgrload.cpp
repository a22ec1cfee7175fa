// The technologies of the profile and the numbering of their devices within
// each resource type.
#include "devmgr_internal.h"
#include "platform/window.h"
#include "velim/profile.h"

namespace {
constexpr int kMaxTechCount = 1024;
// Together with kMaxTechCount this keeps the numbering within an int: 1024 technologies of 64000
// devices make 65536000.
constexpr int kMaxDevCount = 64000;

bool AddResStore(RESTYPE res) {
  try {
    MgrData().res->emplace(res, RESSTORE{res, 0});
    return true;
  } catch (...) {
    return MGRSTORE(), StlErr_(12, "AddNewResStore");
  }
}

bool AddTechStore(const TECHSTORE& store) {
  try {
    // A technology that the profile lists twice keeps its first store, because emplace does not
    // replace.
    MgrData().techs->emplace(store.eTechType, store);
    return true;
  } catch (...) {
    return MGRSTORE(), StlErr_(14, "AddNewTechStore");
  }
}

bool LoadTech(CTechProfile& profile, int i) {
  int t = 0, n = 0, entryTech = 0, r = 0;
  if (!GetProfileListInt(REGID_TechTypes, i, REGID_TechType, &t)) return false;
  TECHTYPE tech = static_cast<TECHTYPE>(t);
  if (!profile.GetTechInt(tech, REGID_DevCount, &n)) return false;
  // Without devices a technology gets no store at all, so later lookups treat it as unknown.
  if (n == 0) return true;
  if (!profile.GetTechInt(tech, REGID_TechType, &entryTech) ||
      !profile.GetTechInt(tech, REGID_ResType, &r))
    return false;
  // The technology's own entry must repeat the type it was found under; otherwise the list and the
  // entry disagree and loading stops.
  if (entryTech != t)
    return MGRSTORE(), Err_(31, "Internal error: Techs[%s] mismatch with TechType=%s",
                            ShortTech(tech), ShortTech(static_cast<TECHTYPE>(entryTech)));
  if (t == 0) return MGRSTORE(), Err_(32, "Internal error: Techs[%s] missing TechType", ShortTech(tech));
  if (r == 0) return MGRSTORE(), Err_(33, "Internal error: Techs[%s] missing ResType", ShortTech(tech));
  if (n < 0 || n > kMaxDevCount)
    return MGRSTORE(), Err_(34, "Insane DevCount %d, Tech[%d]=%s", n, t, ShortTech(tech));
  RESTYPE res = static_cast<RESTYPE>(r);
  // The first resource index stays -1 and both factories null until AssignResIndexes and the
  // registration fill them in.
  if (!AddTechStore({tech, res, n, -1, nullptr, nullptr})) return false;
  // Technologies of the same resource type share one resource store, which is made by the first of
  // them.
  return FindResStore(res) || AddResStore(res);
}

bool IsSimulated(TECHTYPE tech) { return tech == TECHTYPE_SimTrunk || tech == TECHTYPE_SimMedia; }

// The simulated technologies count while the simulated telephone runs, or
// when no other trunk technology is configured.
bool SimulatedTakePart() {
  if (FindWindow("SIMPHIDDEN", nullptr)) return true;
  // Only technologies with devices have a store, so a trunk technology configured with a device
  // count of 0 does not push the simulated ones out.
  for (const auto& [tech, store] : *MgrData().techs)
    if (store.eResType == RESTYPE_Trunk && tech != TECHTYPE_SimTrunk) return false;
  return true;
}

bool AssignSimulated(TECHSTORE& tech, bool takePart) {
  RESSTORE* res = FindResStore(tech.eResType);
  if (!res)
    return MGRSTORE(), Err_(6, "Internal error: CDevMgr::AssignResIndexes, GetResStore(%s)=NULL",
                            ShortRes(tech.eResType));
  // The checks apply even when the simulated telephone takes no part, so a wrong configuration is
  // reported in either case.
  if (tech.iDevCount != 1)
    return MGRSTORE(), Err_(7, "Internal error: %s.DevCount=%d, expecting 1 for Simulated Phone",
                            ShortTech(tech.eTechType), tech.iDevCount);
  // Simulated devices must come first in their resource type, which is why AssignResIndexes
  // handles them before the others.
  if (res->iDevCount != 0)
    return MGRSTORE(), Err_(8, "Internal error: %s.DevCount=%d, expecting 0 for Simulated Phone",
                            ShortRes(res->eResType), res->iDevCount);
  // With no first index and a count of 0 the store remains but matches no resource index, and real
  // devices of the type are numbered from 0.
  if (!takePart) {
    tech.iFirstResIndex = -1;
    tech.iDevCount = 0;
    return true;
  }
  tech.iFirstResIndex = 0;
  res->iDevCount += tech.iDevCount;
  return true;
}
}  // namespace

// A failure leaves the stores loaded so far in place; DevMgrInit remembers the failure and refuses
// use.
bool LoadTechnologies() {
  int count = 0;
  if (!GetProfileRootInt(REGID_TechCount, &count)) return false;
  if (count < 0 || count > kMaxTechCount)
    return MGRSTORE(), Err_(30, "Insane TechCount %d", count);
  CTechProfile profile;
  for (int i = 0; i < count; ++i)
    if (!LoadTech(profile, i)) return false;
  return true;
}

bool AssignResIndexes() {
  for (auto& [res, store] : *MgrData().res) store.iDevCount = 0;
  bool takePart = SimulatedTakePart();
  // First pass: the simulated devices take index 0 of their resource type.
  for (auto& [tech, store] : *MgrData().techs)
    if (IsSimulated(tech) && !AssignSimulated(store, takePart)) return false;
  // Second pass: each remaining technology gets the next block of its resource type, in the map's
  // order by technology value and not in profile order. If a simulated trunk holds 0, a trunk
  // technology with 4 devices gets 1 to 4 and the next one starts at 5.
  for (auto& [tech, store] : *MgrData().techs) {
    if (IsSimulated(tech)) continue;
    RESSTORE* res = FindResStore(store.eResType);
    if (!res)
      return MGRSTORE(), Err_(9, "Internal error: CDevMgr::AssignResIndexes, GetResStore(%s)=NULL",
                              ShortRes(store.eResType));
    store.iFirstResIndex = res->iDevCount;
    res->iDevCount += store.iDevCount;
  }
  return true;
}
