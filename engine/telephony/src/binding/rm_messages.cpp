// Engine-window messages 2033 (reset a scripts' device; sent, so the
// operator's dialog gets the result) and 2034 (close it; posted). Both run on
// the engine thread, which owns the devices.
#include "engine/builtins.h"
#include "engine/monitor.h"
#include "platform/window.h"
#include "telephony/pymdev.h"
#include "telephony/pymdevmgr.h"
#include "telephony/rm_engine.h"
#include "velim/dev.h"
#include "velim/devmgr.h"

namespace {

CDev* scripts_dev(RESTYPE type, int index) {
  CPymDev* elem = nullptr;
  CDev* dev = nullptr;
  if (!CPymDevMgr::GetPymDev(type, index, &elem) || !elem->GetDev(&dev)) return nullptr;
  return dev;
}

}  // namespace

long reset_device(RESTYPE type, int index) {
  CDev* dev = scripts_dev(type, index);
  bool already = false;
  if (dev && dev->Reset(&already)) return 1;
  log_errorf("Reset device failed.");
  return 0;
}

long OnCmdCloseDevice(RESTYPE type, int index) {
  CDev* dev = scripts_dev(type, index);
  if (dev && CDevMgr::Close(*dev)) return 1;
  log_errorf("OnCmdCloseDevice:Close device failed.");
  return 0;
}

long send_reset_device(RESTYPE type, int index) {
  return static_cast<long>(SendMessage(monitor_window(), kMsgResetDevice, static_cast<WPARAM>(type),
                                       static_cast<LPARAM>(index)));
}
