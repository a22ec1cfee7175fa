// The digital-interface library's signalling side of a time slot
// (libdtimt.so): the transmit bits the board sets, the receive bits the far
// end sets (simdt_signal, for tests), the event mask, winks, dialling, the
// wait for a seizure, and the board's alarm, idle and parameter settings,
// which the simulation keeps without effect.
#include <cstdint>
#include <map>
#include <string>

#include "board/access.h"
#include "gc/dt_info.h"
#include "line/far_end.h"
#include "line/span_slot.h"
#include "srl/event_queue.h"
#include "vendor/t1e1.h"

using namespace simboard;

namespace {

constexpr int64_t kWinkMs = 250, kDigitMs = 100;
constexpr unsigned short kWinkEvent = 0x1000;

struct Signalling {
  unsigned tx = 0, rx = 0;  // ABCD as bits 0-3
  unsigned short mask = 0;
  bool waitingCall = false;
};

std::map<const void*, Signalling>& States() {
  static std::map<const void*, Signalling> states;
  return states;
}

bool BoardOrSlot(Access& a, long h) {
  Device* d = a.board.devices().Find(h);
  if (d && (d->kind == DeviceKind::DtiSlot || d->kind == DeviceKind::DtiBoard)) return true;
  a.board.devices().SetError(h, E_DTBADDEV, "Invalid device");
  return false;
}

// The event data is one 32-bit word, as the event library's readers expect.
void PostTo(Access& a, const void* slot, long type, uint32_t data) {
  for (Device* d : a.board.devices().HandlesOf(slot)) EventQueue::Get().Post(d->handle, type, &data, sizeof data);
}

// The signalling event of a change from 'before' to 'after', as far as the
// slot's mask asks for it.
void Report(Access& a, const void* slot, Signalling& s, unsigned before, unsigned after) {
  unsigned short data = 0;
  for (unsigned n = 0; n < 4; ++n) {
    unsigned bit = 1u << n;
    if ((before ^ after) & bit) data = static_cast<unsigned short>(data | (0x10u << n) | ((after & bit) ? bit : (0x100u << n)));
  }
  if (data & s.mask) PostTo(a, slot, DTEV_SIG, data);
  if (s.waitingCall && (after & 1u) && !(before & 1u)) {
    s.waitingCall = false;
    PostTo(a, slot, DTEV_MTFCNCPT, 0);
  }
}

// A completion some time after the call, when the slot is still open.
void CompleteLater(Access& a, FarEnd* slot, int64_t ms, long type) {
  a.board.After(ms, [slot, type] {
    Access later;
    PostTo(later, slot, type, 0);
  });
}

}  // namespace

extern "C" {

int dt_settssig(int dev, unsigned short bitmask, int action) {
  Access a;
  FarEnd* slot = DtiSlotOf(a, dev);
  if (!slot) return -1;
  Signalling& s = States()[slot];
  switch (action) {
    case DTA_SETMSK: s.tx = bitmask & 0xFu; break;
    case DTA_ADDMSK: s.tx |= bitmask & 0xFu; break;
    case DTA_SUBMSK: s.tx &= ~bitmask & 0xFu; break;
    default: return a.board.devices().SetError(dev, E_DTBADPARM), -1;
  }
  return 0;
}

int ATDT_TSSGBIT(int dev) {
  Access a;
  FarEnd* slot = DtiSlotOf(a, dev);
  if (!slot || SignalledOnDChannel(a, dev)) return -1;
  const Signalling& s = States()[slot];
  return static_cast<int>(s.tx | (s.rx << 4));
}

int dt_setevtmsk(int dev, int event, unsigned short bitmask, int action) {
  Access a;
  if (!BoardOrSlot(a, dev)) return -1;
  Device* d = a.board.devices().Find(dev);
  if (d->kind == DeviceKind::DtiBoard) return 0;
  if (event != DTG_SIGEVT) return a.board.devices().SetError(dev, E_DTBADPARM), -1;
  Signalling& s = States()[d->object];
  switch (action) {
    case DTA_SETMSK: s.mask = bitmask; break;
    case DTA_ADDMSK: s.mask = static_cast<unsigned short>(s.mask | bitmask); break;
    case DTA_SUBMSK: s.mask = static_cast<unsigned short>(s.mask & ~bitmask); break;
    default: return a.board.devices().SetError(dev, E_DTBADPARM), -1;
  }
  return 0;
}

int dt_xmitwink(int dev, unsigned int) {
  Access a;
  FarEnd* slot = DtiSlotOf(a, dev);
  if (!slot) return -1;
  CompleteLater(a, slot, kWinkMs, DTEV_WINKCPLT);
  return 0;
}

int dt_dial(int dev, char* digstr, unsigned int) {
  Access a;
  FarEnd* slot = DtiSlotOf(a, dev);
  if (!slot) return -1;
  if (!digstr) return a.board.devices().SetError(dev, E_DTBADPARM), -1;
  std::string digits = digstr;
  for (char c : digits) slot->AddDialled(c);
  CompleteLater(a, slot, kDigitMs * static_cast<int64_t>(digits.size() + 1), DTEV_DIALCPLT);
  return 0;
}

int dt_mtfcn(int dev, unsigned char function, unsigned int) {
  Access a;
  FarEnd* slot = DtiSlotOf(a, dev);
  if (!slot) return -1;
  if (function != DTMT_WAITCALL) return a.board.devices().SetError(dev, E_DTBADPARM), -1;
  Signalling& s = States()[slot];
  if (s.rx & 1u) {
    PostTo(a, slot, DTEV_MTFCNCPT, 0);
    return 0;
  }
  s.waitingCall = true;
  return 0;
}

int dt_setidle(int dev, unsigned int) {
  Access a;
  return DtiSlotOf(a, dev) ? 0 : -1;
}

int dt_xmittone(int dev, unsigned int) {
  Access a;
  return DtiSlotOf(a, dev) ? 0 : -1;
}

int dt_setsigmod(int dev, unsigned long) {
  Access a;
  return DtiSlotOf(a, dev) ? 0 : -1;
}

int dt_setparm(int dev, unsigned long, void* valuep) {
  Access a;
  if (!BoardOrSlot(a, dev)) return -1;
  return valuep ? 0 : (a.board.devices().SetError(dev, E_DTBADPARM), -1);
}

int dt_setalrm(int dev, unsigned long) {
  Access a;
  return BoardOrSlot(a, dev) ? 0 : -1;
}

int dt_xmitalrm(int dev, unsigned char, unsigned int) {
  Access a;
  return BoardOrSlot(a, dev) ? 0 : -1;
}

// A station board routes its stations with this function too.
int dt_route(int dev, int, int, int) {
  Access a;
  Device* d = a.board.devices().Find(dev);
  if (d && d->kind == DeviceKind::MsiBoard) return 0;
  return BoardOrSlot(a, dev) ? 0 : -1;
}

// For tests: the far end of time slot 'name' ("dtiB1T1") sets its
// signalling bits to 'abcd' (A as bit 0); 'wink' sends a wink instead.
// 0, or -1 for an unknown slot.
int simdt_signal(const char* name, unsigned abcd, int wink) {
  Access a;
  FarEnd* slot = name ? a.board.DtiSlot(name) : nullptr;
  if (!slot) return -1;
  Signalling& s = States()[slot];
  if (wink) {
    if (s.mask & kWinkEvent) PostTo(a, slot, DTEV_SIG, kWinkEvent);
    return 0;
  }
  unsigned before = s.rx;
  s.rx = abcd & 0xFu;
  Report(a, slot, s, before, s.rx);
  return 0;
}
}
