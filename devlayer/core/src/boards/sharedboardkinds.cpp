/*
 * Supplies the vendor open and close steps for the three kinds of shared device. CSharedDevice
 * calls them under the kind's lock, which for GlobalCall also guards the library's counts.
 * SetCnfEventHandler must run before the first conference device is opened, since opening fails
 * without a handler.
 */
#include "sharedboardkinds.h"

#include "sharedboardapi.h"
#include "srlbinding.h"
#include "velim/errors.h"

namespace {
CStaticCritSec s_cnfLock;
SRL_HANDLER s_cnfHandler = nullptr;
}  // namespace

void CSharedDeviceMgr::SetCnfEventHandler(SRL_HANDLER handler) { s_cnfHandler = handler; }
SRL_HANDLER CSharedDeviceMgr::GetCnfEventHandler() { return s_cnfHandler; }

bool CSharedVoiceDevice::OpenVendor(int* handle) {
  int dev = BoardDxOpen(Name().c_str());
  if (dev < 0) return ErrStore("SharedVoiceDevice", __LINE__), ApiErr_(1, "");
  *handle = dev;
  return true;
}

bool CSharedVoiceDevice::CloseVendor(int handle) {
  if (BoardDxClose(handle) < 0) return ErrStore("SharedVoiceDevice", __LINE__), ApiErr_(2, "");
  return true;
}

bool CSharedGlobalCallDevice::OpenVendor(int* handle) {
  long linedev = -1;
  if (BoardGcOpen(&linedev, Name().c_str()) != 0) return ErrStore("SharedGlobalCallDevice", __LINE__), ApiErr_(1, "");
  *handle = static_cast<int>(linedev);
  ++GlobalCallState().openLineDevs;
  return true;
}

bool CSharedGlobalCallDevice::CloseVendor(int handle) {
  GlobalCallLibState& gc = GlobalCallState();
  // Worked out while this line still counts: 1 line and 0 hiz devices make it the last, 1 and 1 do
  // not.
  bool last = gc.openLineDevs + gc.openHizDevs == 1;
  if (BoardGcClose(handle) != 0) return ErrStore("SharedGlobalCallDevice", __LINE__), ApiErr_(2, "");
  // Reached only after a successful close, so a failed one leaves the count unchanged.
  --gc.openLineDevs;
  if (last) {
    BoardGcStop();
    gc.started = false;
  }
  return true;
}

CStaticCritSec& CSharedCnfDevice::Lock() { return s_cnfLock; }

bool CSharedCnfDevice::OpenVendor(int* handle) {
  int dev = BoardCnfOpen(Name().c_str());
  if (dev == -1) return ErrStore("SharedCnfDevice", __LINE__), ApiErr_(3, "");
  if (!s_cnfHandler || SrlEnableHandler(dev, s_cnfHandler) < 0) {
    // Closed again, because the caller gets no handle to close later.
    BoardCnfClose(dev);
    return ErrStore("SharedCnfDevice", __LINE__), ApiErr_(2, "");
  }
  *handle = dev;
  return true;
}

bool CSharedCnfDevice::CloseVendor(int handle) {
  // The handler is removed while the handle is still valid.
  if (s_cnfHandler) SrlDisableHandler(handle, s_cnfHandler);
  if (BoardCnfClose(handle) != 0) return ErrStore("SharedCnfDevice", __LINE__), ApiErr_(5, "");
  return true;
}
