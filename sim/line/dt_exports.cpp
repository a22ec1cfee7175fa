// The digital-interface library's time-slot routing (libdtimt.so).
#include <cstdio>

#include "board/access.h"
#include "line/span_slot.h"
#include "vendor/t1e1.h"

using namespace simboard;

// Opens digital span time slots and their boards as devices and sets what a slot listens to on the
// bus. Each entry point resolves its handle or name through the board and returns -1 on failure.
// The routing calls go through DtiSlotOf, which accepts only time slot handles and sets E_DTBADDEV
// for others, so a board handle can be opened and closed here but not listened with.
FarEnd* simboard::DtiSlotOf(Access& a, long h) {
  Device* d = a.board.devices().Find(h, DeviceKind::DtiSlot);
  if (!d) a.board.devices().SetError(h, E_DTBADDEV, "Invalid time slot device");
  return d ? static_cast<FarEnd*>(d->object) : nullptr;
}

namespace {

bool OneSlot(SC_TSINFO* ts) { return ts && ts->sc_numts >= 1 && ts->sc_tsarrayp; }

}  // namespace

extern "C" {

int dt_open(const char* name, int) {
  Access a;
  if (!name) return -1;
  if (FarEnd* slot = a.board.DtiSlot(name)) return static_cast<int>(a.board.devices().Open(name, DeviceKind::DtiSlot, slot));
  int b;
  char tail;
  // The %c detects trailing text: "dtiB1" converts one item and passes, "dtiB1x" converts two and
  // is refused.
  if (std::sscanf(name, "dtiB%d%c", &b, &tail) == 1 && a.board.DtiBoard(b))
    return static_cast<int>(a.board.devices().Open(name, DeviceKind::DtiBoard, a.board.DtiBoard(b)));
  return -1;
}

int dt_close(int dev) {
  Access a;
  Device* d = a.board.devices().Find(dev);
  if (!d || (d->kind != DeviceKind::DtiSlot && d->kind != DeviceKind::DtiBoard)) return -1;
  a.board.devices().Close(dev);
  return 0;
}

int dt_getxmitslot(int dev, SC_TSINFO* ts) {
  Access a;
  FarEnd* slot = DtiSlotOf(a, dev);
  if (!slot) return -1;
  if (!OneSlot(ts)) return a.board.devices().SetError(dev, E_DTBADPARM), -1;
  ts->sc_numts = 1;
  ts->sc_tsarrayp[0] = slot->txSlot;
  return 0;
}

int dt_listen(int dev, SC_TSINFO* ts) {
  Access a;
  FarEnd* slot = DtiSlotOf(a, dev);
  if (!slot) return -1;
  // A slot without an owner is refused before the present connection is touched.
  if (!OneSlot(ts) || !a.board.bus().Owner(ts->sc_tsarrayp[0])) return a.board.devices().SetError(dev, E_DTBADPARM), -1;
  a.board.bus().Listen(slot, ts->sc_tsarrayp[0]);
  return 0;
}

int dt_unlisten(int dev) {
  Access a;
  FarEnd* slot = DtiSlotOf(a, dev);
  if (!slot) return -1;
  a.board.bus().Listen(slot, -1);
  return 0;
}
}
