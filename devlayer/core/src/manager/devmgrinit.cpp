// The device manager's initialisation: its maps, the technologies of the
// profile and the registration of the device factories.
#include <new>

#include "devmgr_internal.h"
#include "velim/devfactory.h"
#include "velim/devlink.h"

namespace {
DevMgrData g_data;
// Serves as the manager lock through MgrLock too, so initialisation and opening exclude each
// other.
CStaticCritSec g_initLock;

bool CreateMaps(DevMgrData& d) {
  // The non-throwing form of new gives null on lack of memory, which the common test below turns
  // into one error.
  d.techs = new (std::nothrow) TechMap();
  d.res = new (std::nothrow) ResMap();
  d.devs = new (std::nothrow) DevMap();
  if (d.techs && d.res && d.devs) return true;
  return MGRSTORE(), Err_(2, "Internal error: Cannot create maps");
}

bool LinkTechDevCount(TECHTYPE tech, int* count) { return CDevMgr::GetTechDevCount(tech, count); }

// The device base reaches the manager through these.
void InstallDevLink() {
  DevLink link;
  link.TechToRes = &CDevMgr::TechToRes;
  link.GetDevPtr = &CDevMgr::GetDevPtr;
  link.DevCloseCallBack = &CDevMgr::DevCloseCallBack;
  link.GetTechTypeCount = &CDevMgr::GetTechTypeCount;
  link.GetTechTypes = &CDevMgr::GetTechTypes;
  link.GetTechDevCount = &LinkTechDevCount;
  SetDevLink(link);
}

bool RegisterFactories() {
  try {
    return RegisterAll();
  } catch (...) {
    return MGRSTORE(), Err_(3, "Internal error: CDevMgr::Register() threw exception");
  }
}

// The order matters: the stores must be loaded before their devices can be numbered, and they
// start without factories, which registration supplies last. The first failing step ends the
// sequence.
bool RunInit(DevMgrData& d) {
  InstallDevLink();
  return CreateMaps(d) && LoadTechnologies() && AssignResIndexes() && RegisterFactories();
}
}  // namespace

DevMgrData& MgrData() { return g_data; }
CStaticCritSec& MgrLock() { return g_initLock; }

bool DevMgrInit() {
  DevMgrData& d = g_data;
  if (!d.initDone) {
    CCritSecLock lock(g_initLock);
    // Tested again under the lock, because another thread may have finished the initialisation
    // while this one waited.
    if (!d.initDone) {
      d.initOk = RunInit(d);
      // Set after initOk, so a thread that sees initDone without taking the lock also sees the
      // final result.
      d.initDone = true;
      return d.initOk;
    }
  }
  if (d.initOk) return true;
  // The caller that ran a failed initialisation sees the error of the failing step; later callers
  // get this general one, and no retry is made.
  return MGRSTORE(), Err_(1, "Internal error: DevMgr initialization failed");
}

// The pointer leads into the map itself, so changes through it are lasting. It stays valid while
// other entries are added, since map nodes do not move.
TECHSTORE* FindTechStore(TECHTYPE tech) {
  if (!g_data.techs) return nullptr;
  auto it = g_data.techs->find(tech);
  return it == g_data.techs->end() ? nullptr : &it->second;
}

RESSTORE* FindResStore(RESTYPE res) {
  if (!g_data.res) return nullptr;
  auto it = g_data.res->find(res);
  return it == g_data.res->end() ? nullptr : &it->second;
}
