// Profile refresh of a device's floating SC-bus transmit slot at open.
#include "velim/busutil.h"
#include "velim/critsec.h"
#include "velim/devmgr.h"
#include "velim/errors.h"

namespace {
CStaticCritSec s_lock;
}  // namespace

bool R4ScBusFloatingSlotRefresh(TECHTYPE tech, int index, int dev, GETXMITSLOT getSlot) {
  int listenType = 0, busType = 0;
  if (!CDevMgr::GetDevIntTech(tech, index, REGID_ListenType, &listenType)) return false;
  if (listenType != LISTENTYPE_Free) return true;
  if (!CDevMgr::GetDevIntTech(tech, index, REGID_ListenBusType, &busType)) return false;
  if (busType != LISTENBUSTYPE_SC) return true;
  // Held across query and write: two devices opening together must not
  // interleave their updates.
  CCritSecLock lock(s_lock);
  int32_t slot = 0;
  SC_TSINFO info{1, &slot};
  // A refused query is a failure (its non-zero result would read as true).
  if (getSlot(dev, &info) != 0) return ErrStore("R4ScBusFloatingSlotHelper", __LINE__), ApiErr_(1, ""), false;
  int stored = 0;
  if (!CDevMgr::GetDevIntTech(tech, index, REGID_ScBusTransmitSlot, &stored)) return false;
  if (stored == slot) return true;
  return CDevMgr::SetDevIntTech(tech, index, REGID_ScBusTransmitSlot, slot);
}
