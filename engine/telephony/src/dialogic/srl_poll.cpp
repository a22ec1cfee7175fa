// The board event library in polled mode: its handlers run only inside the
// engine's poll, on the engine thread, between scheduler passes.
#include "srl_poll.h"

#include "engine/device_hooks.h"
#include "engine/start.h"
#include "settings/settings.h"
#include "vendor/srl.h"
#include "vendorapi/wrappers.h"

void srl_poll() {
  while (sr_waitevt(0) != -1) {
  }
}

// Without the voice library (no board software here) the refused mode is
// no error: the engine runs without board events.
bool R4SrlOnPymStart() {
  int interval = setting_int(setting_row::SRL_IntervalMs);
  long mode = SR_POLLMODE;
  if (sr_setparm(SRL_DEVICE, SR_MODEID, &mode) == -1 && IsDxxLibLoaded())
    return startup_error("sr_setparm error 0x%x setting polled mode", static_cast<unsigned>(ATDV_LASTERR(SRL_DEVICE)));
  set_event_poll(srl_poll, interval);
  return true;
}
