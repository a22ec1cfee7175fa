// The digital boards' events on their time slots: a signalling change
// records the transitions it carries, hangs up the task that selected one of
// them with DTI_use, and ends a transition wait that asks for one ("0") or a
// board wait (the slot number); the end of a wink, dial or wait-for-call
// resumes the task that waits for the operation with "0". A station of a
// station board is such a slot: its hook changes are its transitions (off
// hook A, on hook a, a flash w) and the end of its ring ends the ring's wait.
#include "dti_letters.h"
#include "dti_waits.h"
#include "telephony/rm_engine.h"
#include "vendor/srl.h"
#include "vendor/t1e1.h"

namespace {

// The station boards' events: a hook change (its data the transition, as a
// time slot's signalling event carries it), and the end of a ring.
constexpr long kMsiSignal = 0x204D, kMsiRing = 0x404D, kMsiNoRing = 0x404E;

struct SlotOf {
  int board = 0, slot = 0;
};

SlotOf slot_of(long dev) {
  auto& d = board_tables().digital;
  for (std::size_t b = 0; b < d.size(); ++b)
    for (std::size_t t = 0; t < d[b].slots.size(); ++t)
      if (d[b].slots[t] == dev) return {static_cast<int>(b) + 1, static_cast<int>(t) + 1};
  return {};
}

void on_signal(DtiBoardEntry& b, int slot, DtiSlotEntry& s, std::uint32_t data) {
  std::uint32_t bits = dti_transition_bits(data);
  s.transitions |= bits;
  s.lastEvent = DTEV_SIG;
  s.eventData = data;
  b.lastEvent = DTEV_SIG;
  b.eventData = static_cast<std::uint32_t>(slot);
  if (s.usingTask && (s.selection & bits)) deliver_hangup(s.usingTask->number);
  if (s.waitingTask && s.waitingForEvent && (!s.awaited || (s.awaited & bits))) dti_resume_slot(s, 0);
  if (b.waitingTask && b.waitingForEvent) dti_resume_board(b, slot);
}

long slot_event() {
  SlotOf at = slot_of(sr_getevtdev(0));
  DtiBoardEntry* b = dti_board(at.board);
  if (!b || at.slot < 1 || at.slot > static_cast<int>(b->slots.size())) return 0;
  DtiSlotEntry& s = b->slots[static_cast<std::size_t>(at.slot - 1)];
  long type = sr_getevttype(0);
  if (type == DTEV_SIG || type == kMsiSignal) {
    const auto* data = static_cast<const std::uint32_t*>(sr_getevtdatap(0));
    on_signal(*b, at.slot, s, data && sr_getevtlen(0) >= 4 ? *data : 0);
    return 0;
  }
  s.lastEvent = static_cast<std::uint32_t>(type);
  bool completion = type == DTEV_WINKCPLT || type == DTEV_DIALCPLT || type == DTEV_MTFCNCPT || type == kMsiRing ||
                    type == kMsiNoRing;
  if (completion && s.waitingTask && !s.waitingForEvent) dti_resume_slot(s, 0);
  return 0;
}

}  // namespace

void dti_enable_events() {
  for (const DtiBoard& d : board_tables().digital)
    for (int h : d.slots)
      if (h != -1) sr_enbhdlr(h, EV_ANYEVT, slot_event);
}
