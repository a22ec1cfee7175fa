// Opening a device on the first free resource of a range, and closing it.
#include "devmgr_internal.h"
#include "platform/error.h"
#include "platform/sync.h"
#include "velim/dev.h"
#include "velim/devfactory.h"

namespace {
// Claims resource k: *claimed null when it is in use anywhere.
bool ClaimResource(RESTYPE res, int k, HANDLE* claimed) {
  char name[kDevMutexNameSize];
  DevMutexName(res, k, name);
  *claimed = nullptr;
  // The existence of the named mutex is the claim, visible to all processes that use the same
  // name, so nobody ever waits on it here.
  HANDLE h = CreateMutex(nullptr, TRUE, name);
  if (!h) return MGRSTORE(), Win32Err_(41, "CreateMutex(NULL,TRUE,%s)", name);
  // Must directly follow CreateMutex, since another system call could change the last error.
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    // Closes only this handle to the other holder's mutex; their claim stays. The call succeeds
    // with *claimed null.
    CloseHandle(h);
    return true;
  }
  *claimed = h;
  return true;
}

void GiveBack(HANDLE mutex) {
  ReleaseMutex(mutex);
  CloseHandle(mutex);
}

bool CreateDevice(TECHTYPE tech, CDev** dev) {
  TECHSTORE* store = FindTechStore(tech);
  if (!store) return MGRSTORE(), Err_(23, "Internal error: GetTechStore(%s)=NULL", ShortTech(tech));
  if (!store->pFactory) return MGRSTORE(), Err_(24, "No device factory %s", ShortTech(tech));
  return store->pFactory->Create(dev);
}

bool AddDevToMap(RESTYPE res, int k, CDev* dev, HANDLE mutex) {
  try {
    // The window is read from the device here, so the device must be open already. The record also
    // takes over the mutex, which DevCloseCallBack releases later.
    MgrData().devs->insert_or_assign(DevKey{res, k}, DEVINFO{dev, mutex, dev->GetHiddenWindow(), 1});
    return true;
  } catch (...) {
    return MGRSTORE(), StlErr_(43, "CDevMgr::AddDevToMap");
  }
}

// Opens the device of the claimed resource k; on failure nothing of it is left.
bool OpenClaimed(const DEVOPENPARAMS& p, int k, HANDLE mutex, CDev** out) {
  // The caller keeps the mutex on failure and gives it back; on success it belongs to the device's
  // record.
  TECHTYPE tech = TECHTYPE_Undefined;
  int techIndex = -1;
  CDev* dev = nullptr;
  if (!CDevMgr::ResToTech(p.eResType, k, &tech, &techIndex)) return false;
  if (!FindResStore(p.eResType))
    return MGRSTORE(), Err_(57, "Internal error: No ResStore for '%s'.", ShortRes(p.eResType));
  if (!CreateDevice(tech, &dev)) return false;
  if (!dev->Open(techIndex, p.pMonitor)) {
    // A device that did not open has no record yet, so it is deleted directly and not through
    // DevCloseCallBack.
    DeleteDevice(dev);
    return false;
  }
  if (!AddDevToMap(p.eResType, k, dev, mutex)) {
    CDevMgr::DevCloseCallBack(dev);
    return false;
  }
  *out = dev;
  return true;
}

// The process's own open devices of a type, walked in step with a rising
// resource index.
class HeldWalk {
 public:
  HeldWalk(RESTYPE res, int first) : res_(res), devs_(MgrData().devs) {
    if (devs_) at_ = devs_->lower_bound(DevKey{res, first});
  }
  // Calls must come with rising k, as the position only moves forward. With 2 and 5 held and a
  // walk from 1, Holds(1) waits at 2, Holds(2) is true, and Holds(3) moves on to 5 and is false.
  bool Holds(int k) {
    if (!devs_) return false;
    while (at_ != devs_->end() && at_->first < DevKey{res_, k}) ++at_;
    return at_ != devs_->end() && at_->first == DevKey{res_, k};
  }

 private:
  RESTYPE res_;
  const DevMap* devs_;
  DevMap::const_iterator at_;
};

bool RemoveRecord(DevMap::iterator it) {
  try {
    size_t erased = MgrData().devs->erase(it->first);
    if (erased != 1) {
      MGRSTORE();
      Warn_(52, "CDevMgr::DeleteDevFromMap, EraseCount=%d", static_cast<int>(erased));
    }
    return true;
  } catch (...) {
    return MGRSTORE(), StlErr_(47, "CDevMgr::DeleteDevFromMap");
  }
}
}  // namespace

bool CDevMgr::Open(const DEVOPENPARAMS& p, CDev** dev, bool* noneFree) {
  *dev = nullptr;
  if (!DevMgrInit()) return false;
  *noneFree = false;
  // Held for the whole search, which keeps the map unchanged under the walk and lets one thread at
  // a time open devices.
  CCritSecLock lock(MgrLock());
  // The resources this process holds are in its map (each with its mutex
  // claimed): they are passed over without a claim each, walking the map
  // beside the range.
  HeldWalk held(p.eResType, p.iFirstResIndex);
  // Both ends of the range are tried. An empty range, with first above last, ends as none free and
  // not as an error.
  for (int k = p.iFirstResIndex; k <= p.iLastResIndex; ++k) {
    if (held.Holds(k)) continue;
    HANDLE mutex = nullptr;
    if (!ClaimResource(p.eResType, k, &mutex)) return false;
    if (!mutex) continue;
    if (OpenClaimed(p, k, mutex, dev)) return true;
    GiveBack(mutex);
    *dev = nullptr;
    // An error on a free resource ends the search; only resources in use are passed over.
    return false;
  }
  *noneFree = true;
  return true;
}

bool CDevMgr::Close(CDev& dev) {
  if (!DevMgrInit()) return false;
  DEVINFO* info = nullptr;
  if (!GetDevInfoPtr(dev.GetResType(), dev.GetResIndex(), &info)) return false;
  // Another device object may hold the record of the same resource, so the identity is compared
  // before the close command is given.
  if (info->pDev != &dev)
    return MGRSTORE(), Err_(44, "CDevMgr::GetDevInfoPtr() %s[%d] has not been opened. You must open "
                                "this Resource before attempting use it.",
                            ResTypeToStr(dev.GetResType()), dev.GetResIndex());
  return dev.CloseCommand();
}

bool DeleteDevice(CDev* dev) {
  TECHTYPE tech = dev->GetTechType();
  TECHSTORE* store = FindTechStore(tech);
  if (!store) return MGRSTORE(), Err_(28, "Internal error: GetTechStore(%s)=NULL", ShortTech(tech));
  if (!store->pFactory) return MGRSTORE(), Err_(29, "No device factory %s", ShortTech(tech));
  // Reached only when the technology has a store and a factory; after an error the device still
  // exists.
  delete dev;
  return true;
}

// Ends a device's registration: gives up the mutex, removes the record and deletes dev, so the
// caller must not touch dev afterwards. A Win32 mutex can be released only by the thread that owns
// it, so this has to run on the thread that opened the device.
bool CDevMgr::DevCloseCallBack(CDev* dev) {
  CCritSecLock lock(MgrLock());
  RESTYPE res = dev->GetResType();
  DevMap* devs = MgrData().devs;
  auto it = devs ? devs->find(DevKey{res, dev->GetResIndex()}) : DevMap::iterator();
  if (!devs || it == devs->end() || it->second.pDev != dev)
    return MGRSTORE(), Err_(25, "Internal error: CDevMgr::DevCloseCallBack, GetDevInfoPtr(%s[%d]) failed",
                            TechTypeToStr(dev->GetTechType()), dev->GetTechIndex());
  DEVINFO& info = it->second;
  info.iOpen = 0;
  // Later steps still run after a failure, so that a bad mutex handle does not keep the record or
  // the device alive; ok carries the failure to the end.
  bool ok = true;
  if (!ReleaseMutex(info.hMutex))
    ok = (MGRSTORE(), Win32Err_(26, "CDevMgr::DevCloseCallBack, ReleaseMutex(hMutex=0x%lx)",
                                reinterpret_cast<unsigned long>(info.hMutex)));
  if (!CloseHandle(info.hMutex))
    ok = (MGRSTORE(), Win32Err_(27, "CDevMgr::DevCloseCallBack, CloseHandle(hMutex=0x%lx)",
                                reinterpret_cast<unsigned long>(info.hMutex)));
  // Comes after the last use of info, because erasing the record destroys it.
  if (!RemoveRecord(it)) ok = false;
  // The deletion stands first so that it takes place even when ok is already false.
  return DeleteDevice(dev) && ok;
}
