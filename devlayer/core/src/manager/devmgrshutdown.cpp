// Tearing the device manager down at the layer's last release.
#include "devmgr_internal.h"
#include "platform/sync.h"
#include "platform/window.h"
#include "velim/dev.h"
#include "velim/layer.h"

namespace {
// The device goes without its close command; its window must no longer
// reach it, whether or not the device's destructor destroys it.
void DropDevice(const DEVINFO& info) {
  bool window = info.hWnd && IsWindow(info.hWnd);
  if (window) SetWindowLongPtr(info.hWnd, GWLP_USERDATA, 0);
  if (info.hMutex) CloseHandle(info.hMutex);
  delete info.pDev;
  if (window && IsWindow(info.hWnd)) DestroyWindow(info.hWnd);
}

// Last key first; media devices only when 'media' is set.
void DropDevices(DevMap& devs, bool media) {
  for (auto it = devs.end(); it != devs.begin();) {
    --it;
    if ((it->first.first == RESTYPE_Media) != media) continue;
    DEVINFO info = it->second;
    it = devs.erase(it);
    DropDevice(info);
  }
}

void RunDevMgrShutdown() { CDevMgr::ShutdownHACK(); }

const ShutdownRegistration g_shutdown(ShutdownStep::DeviceManager, &RunDevMgrShutdown);
}  // namespace

bool CDevMgr::ShutdownHACK() {
  CCritSecLock lock(MgrLock());
  DevMgrData& d = MgrData();
  delete d.res;
  d.res = nullptr;
  delete d.techs;
  d.techs = nullptr;
  if (d.devs) {
    DropDevices(*d.devs, false);
    DropDevices(*d.devs, true);
    delete d.devs;
    d.devs = nullptr;
  }
  if (d.hPerSystem) CloseHandle(d.hPerSystem);
  d.hPerSystem = nullptr;
  d.initOk = false;
  d.initDone = false;
  return true;
}
