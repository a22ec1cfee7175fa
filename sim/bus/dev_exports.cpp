// The device-management library (libdevmgmt.so): full- or half-duplex
// connections between two devices' audio over the bus.
#include <cstring>

#include "board/access.h"
#include "conf/cnf_board.h"
#include "line/far_end.h"
#include "srl/event_queue.h"
#include "vendor/devmgmt.h"
#include "voice/channel.h"

using namespace simboard;

namespace {

constexpr int kBadDevice = 1, kBadParameter = 2;
// One per thread, so a thread reads its own last failure; a later success does not clear it.
thread_local DEV_ERRINFO t_error{};

// The bus endpoint behind a device handle, or null.
Endpoint* EndpointOf(Access& a, long h) {
  Device* d = a.board.devices().Find(h);
  if (!d) return nullptr;
  // The object pointer is untyped, so each cast relies on the kind matching what was registered. A
  // fax device is looked up by name among the board's channels instead.
  switch (d->kind) {
    case DeviceKind::Voice: return static_cast<VoiceChannel*>(d->object);
    case DeviceKind::Fax: return a.board.Channel(a.board.devices().Name(h));
    case DeviceKind::CnfParty: return static_cast<CnfBoard::Party*>(d->object);
    case DeviceKind::DtiSlot: return static_cast<FarEnd*>(d->object);
    default: return nullptr;
  }
}

// The copy never touches the last byte of ErrMsg, which stays zero from the start and ends a text
// cut short.
int Fail(int code, const char* text) {
  t_error.ErrValue = code;
  t_error.SubErrValue = 0;
  std::strncpy(t_error.ErrMsg, text, sizeof t_error.ErrMsg - 1);
  return -1;
}

// Without EV_ASYNC nothing is posted: the work is done when the call returns.
void Done(long h, long event, unsigned short mode) {
  if (mode & EV_ASYNC) EventQueue::Get().Post(h, event);
}

}  // namespace

extern "C" {

int dev_Connect(int srcdev, int dstdev, int conntype, unsigned short mode) {
  Access a;
  Endpoint* src = EndpointOf(a, srcdev);
  Endpoint* dst = EndpointOf(a, dstdev);
  if (!src || !dst) return Fail(kBadDevice, "A device cannot be connected");
  if (conntype != DM_FULLDUP && conntype != DM_HALFDUP) return Fail(kBadParameter, "Unknown connection type");
  // Half duplex needs only the source's slot. All checks precede the first Listen, so a refused
  // call changes no connection.
  if (src->txSlot < 0 || (conntype == DM_FULLDUP && dst->txSlot < 0)) return Fail(kBadDevice, "A device has no transmitter");
  // Replaces whatever the destination heard before, as an endpoint listens to one slot at most.
  a.board.bus().Listen(dst, src->txSlot);
  if (conntype == DM_FULLDUP) a.board.bus().Listen(src, dst->txSlot);
  // The conferencing library owns the connections of its parties: theirs
  // complete on the party's handle.
  const bool dstIsParty = a.board.devices().Find(dstdev, DeviceKind::CnfParty) != nullptr;
  Done(dstIsParty ? dstdev : srcdev, DMEV_CONNECT, mode);
  return 0;
}

int dev_Disconnect(int dev, unsigned short mode) {
  Access a;
  Endpoint* e = EndpointOf(a, dev);
  if (!e) return Fail(kBadDevice, "The device cannot be disconnected");
  // Ends only what this device hears; a full-duplex peer goes on hearing it until disconnected
  // itself.
  a.board.bus().Listen(e, -1);
  Done(dev, DMEV_DISCONNECT, mode);
  return 0;
}

int dev_ErrorInfo(DEV_ERRINFO* errinfop) {
  if (!errinfop) return -1;
  *errinfop = t_error;
  return 0;
}
}
