// What the digital-interface library (libdtimt.so) tells about a span for
// the call-control scan: the device family, the board mode, and whether a
// time slot carries signalling bits (T1 and E1) or is signalled on a D
// channel (ISDN spans, which answer -1).
#include <cstdio>

#include "board/access.h"
#include "gc/dt_info.h"
#include "vendor/t1e1.h"

using namespace simboard;

namespace {

constexpr uint8_t kFamilySpringware = 3;

// The inventory entry of the span a DTI handle belongs to; null for others.
const BoardSpec* SpanOf(Access& a, int dev) {
  Device* d = a.board.devices().Find(dev);
  if (!d || (d->kind != DeviceKind::DtiSlot && d->kind != DeviceKind::DtiBoard)) return nullptr;
  int b = 0;
  if (std::sscanf(a.board.devices().Name(dev), "dtiB%d", &b) != 1 || !a.board.DtiBoard(b)) return nullptr;
  return &a.board.inventory().boards[a.board.DtiBoard(b)->physical - 1];
}

}  // namespace

bool simboard::SignalledOnDChannel(Access& a, int dev) {
  const BoardSpec* span = SpanOf(a, dev);
  return !span || span->span == "isdn";
}

extern "C" {

int dt_getctinfo(int dev, CT_DEVINFO* info) {
  Access a;
  const BoardSpec* span = SpanOf(a, dev);
  if (!span || !info) return -1;
  *info = CT_DEVINFO{};
  info->ct_devfamily = span->dm3 ? CT_DFDM3 : kFamilySpringware;
  return 0;
}

int ATDT_BDMODE(int dev) {
  Access a;
  return SpanOf(a, dev) ? 0 : -1;
}

}
