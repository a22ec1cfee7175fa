// The MSI functions of the digital-interface library (libdtimt.so).
#include <cstring>

#include "board/access.h"
#include "msi/msi_board.h"
#include "srl/event_queue.h"
#include "vendor/voice.h"

using namespace simboard;

namespace {

// Offers the MSI boards and stations as C calls on device handles. ms_open turns a name into a
// board or station handle; the other calls build an MsCall, which resolves the handle again each
// time. Ringing, parameters and conferences are passed on to MsiBoard, routing goes straight to
// the bus, and a few calls write the station's fields themselves. A failed call returns -1.
constexpr long kBadDevice = 0x100 + 1;
constexpr uint8_t kFamilyMsi = 2;
// The signalling bits of an off-hook station (its receive A bit).
constexpr int kOffHookBits = 0x10;

struct MsCall : Access {
  explicit MsCall(long h) {
    Device* d = board.devices().Find(h);
    if (d && (d->kind == DeviceKind::MsiBoard || d->kind == DeviceKind::MsiStation)) {
      if (d->kind == DeviceKind::MsiStation) station = static_cast<MsiBoard::Station*>(d->object);
      // The lookup by device name serves both kinds of handle, so msi is set for a station as
      // well, and board calls work on station handles too.
      msi = board.Msi(board.devices().Name(h), &number);
    } else {
      board.devices().SetError(h, kBadDevice, "Invalid MSI device");
    }
  }
  // The call needs a station handle.
  bool NeedStation(long h) {
    if (station) return true;
    // When msi is null the constructor has already set the error for a bad handle; this text is
    // for a board handle used where a station is needed.
    if (msi) board.devices().SetError(h, kBadDevice, "A station handle is needed");
    return false;
  }
  MsiBoard* msi = nullptr;
  MsiBoard::Station* station = nullptr;
  int number = 0;
};

}  // namespace

extern "C" {

int ms_open(const char* name, int) {
  Access a;
  int station = 0;
  MsiBoard* b = name ? a.board.Msi(name, &station) : nullptr;
  if (!b) return -1;
  if (station == 0) return static_cast<int>(a.board.devices().Open(name, DeviceKind::MsiBoard, b));
  // The device's object must be the station itself: MsiBoard looks up the handles to post events
  // to by the station's address.
  return static_cast<int>(a.board.devices().Open(name, DeviceKind::MsiStation, b->StationAt(station)));
}

int ms_close(int dev) {
  MsCall c(dev);
  if (!c.msi) return -1;
  c.board.devices().Close(dev);
  return 0;
}

int ms_setevtmsk(int dev, int event, unsigned short bitmask, int action) {
  MsCall c(dev);
  return c.NeedStation(dev) ? c.msi->SetEventMask(dev, *c.station, event, bitmask, action) : -1;
}

int ms_getxmitslot(int dev, SC_TSINFO* info) {
  MsCall c(dev);
  if (!c.NeedStation(dev)) return -1;
  if (!info || info->sc_numts < 1 || !info->sc_tsarrayp) return c.board.devices().SetError(dev, kBadDevice), -1;
  info->sc_tsarrayp[0] = c.station->txSlot;
  return 0;
}

int ms_listen(int dev, SC_TSINFO* info) {
  MsCall c(dev);
  if (!c.NeedStation(dev)) return -1;
  // Exactly one slot is accepted here, while ms_getxmitslot also takes an array with room for more
  // and fills the first entry.
  if (!info || info->sc_numts != 1 || !info->sc_tsarrayp) return c.board.devices().SetError(dev, kBadDevice), -1;
  c.board.bus().Listen(c.station, info->sc_tsarrayp[0]);
  return 0;
}

int ms_unlisten(int dev) {
  MsCall c(dev);
  if (!c.NeedStation(dev)) return -1;
  c.board.bus().Listen(c.station, -1);
  return 0;
}

int ms_setstparm(int dev, int param, void* valuep) {
  MsCall c(dev);
  return c.NeedStation(dev) ? c.msi->SetStationParm(dev, *c.station, param, valuep) : -1;
}

int ms_genring(int dev, unsigned short len, unsigned short) {
  MsCall c(dev);
  // Cadence 0 and no caller ID are recorded for a plain ring; the last argument has no influence.
  return c.NeedStation(dev) ? c.msi->Ring(dev, *c.station, len, 0, nullptr) : -1;
}

int ms_genringex(int dev, unsigned short len, unsigned short, unsigned short cadid) {
  MsCall c(dev);
  return c.NeedStation(dev) ? c.msi->Ring(dev, *c.station, len, cadid, nullptr) : -1;
}

int ms_genringCallerID(int dev, unsigned short len, unsigned short, unsigned short cadid, char* address, void*) {
  MsCall c(dev);
  // A null address is recorded like an empty one, so it does not make the call fail.
  return c.NeedStation(dev) ? c.msi->Ring(dev, *c.station, len, cadid, address ? address : "") : -1;
}

int ms_genziptone(int dev) {
  MsCall c(dev);
  if (!c.NeedStation(dev)) return -1;
  // The zip tone is only noted in the station's ring list, in order with the rings; it starts no
  // timer and posts no event.
  c.station->rings.push_back("ziptone");
  return 0;
}

int ms_stopfn(int dev, int function) {
  MsCall c(dev);
  return c.NeedStation(dev) ? c.msi->StopRing(dev, *c.station, function) : -1;
}

int ms_SetMsgWaitInd(int dev, unsigned short state, void*, void*) {
  MsCall c(dev);
  if (!c.NeedStation(dev)) return -1;
  c.station->messageWaiting = state != 0;
  return 0;
}

int ms_setvol(int dev, int type, int steps) {
  MsCall c(dev);
  if (!c.NeedStation(dev)) return -1;
  // Type 1 returns to 0 whatever 'steps' holds. Any other type is relative: from 0, steps of 2 and
  // then -3 leave -1.
  c.station->volume = type == 1 ? 0 : c.station->volume + steps;
  return 0;
}

int ms_setbrdparm(int dev, int param, void* valuep) {
  MsCall c(dev);
  return c.msi ? c.msi->SetBoardParm(dev, param, valuep) : -1;
}

int ms_getbrdparm(int dev, int param, void* valuep) {
  MsCall c(dev);
  return c.msi ? c.msi->GetBoardParm(dev, param, valuep) : -1;
}

// The hook state: 1 off hook, 0 on hook.
int ATMS_TSSGBIT(int dev) {
  MsCall c(dev);
  // Off hook reads as 0x10, so callers should test the bit or for nonzero, not compare with 1.
  return c.NeedStation(dev) ? (c.station->offHook ? kOffHookBits : 0) : -1;
}

// The board's station information: the first byte is the station count.
int ATMS_STATINFO(int dev, char* info) {
  MsCall c(dev);
  if (!c.msi || !info) return -1;
  info[0] = static_cast<char>(c.msi->StationCount());
  return 0;
}

int ATMS_NUMCHAN(int dev) {
  MsCall c(dev);
  return c.msi ? c.msi->StationCount() : -1;
}

int ms_getctinfo(int dev, CT_DEVINFO* info) {
  MsCall c(dev);
  if (!c.msi || !info) return -1;
  // Cleared first so that the fields other than the family read as zero instead of the caller's
  // old memory.
  std::memset(info, 0, sizeof *info);
  info->ct_devfamily = c.msi->Dm3() ? CT_DFDM3 : kFamilyMsi;
  return 0;
}

int ms_dsprescount(int dev, int* count) {
  MsCall c(dev);
  if (!c.msi || !count) return -1;
  *count = c.msi->FreeResources();
  return 0;
}

int ms_estconf(int dev, MS_CDT* cdt, int numpty, int confattr, int* confID) {
  MsCall c(dev);
  // The conference calls check only the handle here; null pointers and unknown conferences are
  // refused by MsiBoard, which also sets the error on 'dev'.
  return c.msi ? c.msi->Establish(dev, cdt, numpty, confattr, confID) : -1;
}
int ms_delconf(int dev, int confID) {
  MsCall c(dev);
  return c.msi ? c.msi->Delete(dev, confID) : -1;
}
int ms_addtoconf(int dev, int confID, MS_CDT* cdt) {
  MsCall c(dev);
  return c.msi ? c.msi->Add(dev, confID, cdt) : -1;
}
int ms_remfromconf(int dev, int confID, MS_CDT* cdt) {
  MsCall c(dev);
  return c.msi ? c.msi->Remove(dev, confID, cdt) : -1;
}
int ms_setcde(int dev, int confID, MS_CDT* cdt) {
  MsCall c(dev);
  return c.msi ? c.msi->SetMember(dev, confID, cdt) : -1;
}
}
