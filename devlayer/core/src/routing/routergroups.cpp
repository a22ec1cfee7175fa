// The technology group table, built under its own lock by the first Open;
// readers of a built table take no lock.
#include "routergroups.h"

#include <atomic>
#include <new>
#include <vector>

#include "dev_internal.h"
#include "velim/critsec.h"
#include "velim/devlink.h"
#include "velim/layer.h"
#include "velim/routerinfo.h"

namespace {
TECHGROUP g_groups[kMaxTechGroups];
int g_count = 0;
// Stored last by EnsureTechGroups, so a thread that sees true also sees the finished table,
// g_count and g_result.
std::atomic<bool> g_built{false};
bool g_result = false;
CStaticCritSec g_lock;

#define ROUTERSTORE() ErrStore("routerinfo", __LINE__)

bool AddDevice(TECHTYPE tech, int index) {
  const DevLink& link = GetDevLink();
  RESTYPE res = RESTYPE_Undefined;
  int resIndex = -1;
  LISTENBUSTYPE bus = LISTENBUSTYPE_Undefined;
  LISTENTYPE type = LISTENTYPE_None;
  TECHTYPE proxy = TECHTYPE_Undefined;
  // TechToRes needs no null test here, because Build has checked it before the first device.
  if (!link.TechToRes(tech, index, &res, &resIndex) ||
      !CRouterInfo::GetDevListenType(tech, index, &bus, &type, &proxy))
    return false;
  // A device joins the last group when its routing values are equal and its index follows on:
  // alike devices 0, 1 and 2 and a different 3 give the ranges 0-2 and 3-3. This relies on Build
  // passing the indexes in rising order.
  if (g_count > 0) {
    TECHGROUP& last = g_groups[g_count - 1];
    if (last.eTechType == tech && last.eProxyServerTechType == proxy &&
        last.eListenType == type && last.eListenBusType == bus && last.iLast == index - 1) {
      last.iLast = index;
      return true;
    }
  }
  if (g_count >= kMaxTechGroups)
    return ROUTERSTORE(), Err_(3, "Not enough memory to allocate %d tech groups", kMaxTechGroups);
  g_groups[g_count++] = TECHGROUP{res, tech, proxy, type, bus, index, index};
  return true;
}

bool Build() {
  const DevLink& link = GetDevLink();
  if (!link.GetTechTypeCount || !link.GetTechTypes || !link.GetTechDevCount || !link.TechToRes)
    return DevLinkMissing("the device manager's technologies");
  int count = 0;
  if (!link.GetTechTypeCount(&count)) return false;
  std::vector<TECHTYPE> techs;
  try {
    techs.resize(count > 0 ? count : 0);
  } catch (const std::bad_alloc&) {
    // The exception becomes a reported false, as callers only test the result.
    return ROUTERSTORE(), Err_(6, "Not enough memory to allocate TECHTYPE[%d]", count);
  }
  if (count > 0 && !link.GetTechTypes(techs.data())) return false;
  for (TECHTYPE tech : techs) {
    int devices = 0;
    if (!link.GetTechDevCount(tech, &devices)) return false;
    for (int i = 0; i < devices; ++i)
      if (!AddDevice(tech, i)) return false;
  }
  return true;
}
}  // namespace

bool EnsureTechGroups() {
  // A failed build is remembered as well: later calls report it again and do not retry until
  // ResetRouterGroups has run.
  if (g_built.load())
    return g_result || (ROUTERSTORE(), Err_(4, "Router info initializiation failed."));
  CCritSecLock lock(g_lock);
  // Another thread may have finished the build while this one waited for the lock.
  if (g_built.load())
    return g_result || (ROUTERSTORE(), Err_(5, "Router info initializiation failed."));
  g_count = 0;
  g_result = Build();
  g_built.store(true);
  return g_result;
}

int TechGroupCount() { return g_count; }
const TECHGROUP& TechGroup(int i) { return g_groups[i]; }

// The layer's last release forgets the table with the device manager's maps.
static const ShutdownRegistration s_shutdown(ShutdownStep::DeviceManager, &ResetRouterGroups);

// Makes the next EnsureTechGroups build again. The lock holds off a running build but not the
// readers, which take none, so the table must be out of use by now.
void ResetRouterGroups() {
  CCritSecLock lock(g_lock);
  g_count = 0;
  g_result = false;
  g_built.store(false);
}
