// SC-bus access of the fax driver, local or through the remote request.
#include "vendor/gammafax.h"
#include "velim/busutil.h"

namespace {

// Chooses between the gl_ calls and remote requests for the functions below. Only ScBusEnter and
// ScBusExit change it, and only after the side in use has accepted.
ScBusMode s_mode = ScBusMode::NotEntered;

bool HasSlot(const SC_TSINFO* slots) { return slots && slots->sc_numts >= 1 && slots->sc_tsarrayp; }

// value fills both value arguments of the request; answer is written only on success.
bool Remote(int dev, int request, int value = 0, int* answer = nullptr) {
  int result = 0;
  if (gfdRemoteRequest(0, dev, request, value, value, nullptr, 0, &result) != 0) return false;
  if (answer) *answer = result;
  return true;
}

}  // namespace

ScBusMode ScBusGetMode() { return s_mode; }

int ScBusEnter() {
  if (s_mode != ScBusMode::NotEntered) return -1;
  // The local driver is tried first, the remote request only if it refuses. If both fail the mode
  // stays NotEntered, so the call can be repeated.
  if (gl_scenter() == 0) {
    s_mode = ScBusMode::Local;
    return 0;
  }
  if (!Remote(0, GFDSCENTER)) return -1;
  s_mode = ScBusMode::Remote;
  return 0;
}

int ScBusGetXmitSlot(int dev, SC_TSINFO* slots) {
  switch (s_mode) {
    case ScBusMode::Local:
      return gl_getxmitslot(dev, slots);
    case ScBusMode::Remote: {
      if (!HasSlot(slots)) return -1;
      int slot = 0;
      bool ok = Remote(dev, GFDGETTIMESLOT, 0, &slot);
      // A failed request stores slot 0 besides returning -1.
      slots->sc_tsarrayp[0] = ok ? slot : 0;
      return ok ? 0 : -1;
    }
    default:
      return -1;
  }
}

int ScBusListen(int dev, SC_TSINFO* slots) {
  switch (s_mode) {
    case ScBusMode::Local:
      return gl_listen(dev, slots);
    case ScBusMode::Remote:
      // HasSlot has to come first, as the next operand reads the slot array.
      return HasSlot(slots) && Remote(dev, GFDLISTEN, slots->sc_tsarrayp[0]) ? 0 : -1;
    default:
      return -1;
  }
}

int ScBusUnlisten(int dev) {
  switch (s_mode) {
    case ScBusMode::Local:
      return gl_unlisten(dev);
    case ScBusMode::Remote:
      return Remote(dev, GFDUNLISTEN) ? 0 : -1;
    default:
      return -1;
  }
}

int ScBusExit() {
  switch (s_mode) {
    case ScBusMode::Local: {
      int result = gl_scexit();
      // A refused exit keeps the mode, so the bus still counts as entered and the exit can be
      // tried again.
      if (result == 0) s_mode = ScBusMode::NotEntered;
      return result;
    }
    case ScBusMode::Remote:
      if (!Remote(0, GFDSCEXIT)) return -1;
      s_mode = ScBusMode::NotEntered;
      return 0;
    default:
      return -1;
  }
}
