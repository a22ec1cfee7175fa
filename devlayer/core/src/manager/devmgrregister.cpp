// Technology stores of registered device classes and their routing-information
// factories.
#include "devmgr_internal.h"
#include "velim/devfactory.h"

namespace {
// A null factory is allowed: it enters a technology without a device class. Callers look the
// technology up first, as emplace would leave an existing entry unchanged.
bool AddStore(TECHTYPE tech, RESTYPE res, CDevFactory* factory) {
  if (!MgrData().techs) return MGRSTORE(), Err_(13, "Internal error: AddNewTechStore");
  try {
    MgrData().techs->emplace(tech, TECHSTORE{tech, res, 0, -1, factory, nullptr});
    return true;
  } catch (...) {
    return MGRSTORE(), StlErr_(14, "AddNewTechStore");
  }
}
}  // namespace

// A known technology only has its factory replaced; its resource type and routing factory stay, so
// one entered by RegisterTechWithoutClass can gain its class here.
bool CDevMgr::RegisterTech(CDevFactory& factory) {
  TECHSTORE* store = FindTechStore(factory.GetTechType());
  if (!store) return AddStore(factory.GetTechType(), factory.GetResType(), &factory);
  store->pFactory = &factory;
  return true;
}

bool CDevMgr::RegisterTechWithoutClass(TECHTYPE tech, RESTYPE res) {
  return FindTechStore(tech) || AddStore(tech, res, nullptr);
}

bool CDevMgr::SetRouterInfoFactory(TECHTYPE tech, CRouterInfoFactory* factory) {
  TECHSTORE* store = FindTechStore(tech);
  if (!store) return MGRSTORE(), Err_(65, "Technology not registered");
  store->pRouterInfoFactory = factory;
  return true;
}

// True with a null factory means the technology is registered but has no routing factory set.
bool CDevMgr::GetRouterInfoFactory(TECHTYPE tech, CRouterInfoFactory** factory) {
  *factory = nullptr;
  if (!DevMgrInit()) return false;
  TECHSTORE* store = FindTechStore(tech);
  if (!store) return MGRSTORE(), Err_(66, "Technology not registered");
  *factory = store->pRouterInfoFactory;
  return true;
}
