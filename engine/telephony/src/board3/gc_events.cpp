// The call-control events of the GlobalCall and ISDN time slots: each event
// becomes the slot's last event (its result value as the event data) and a
// transition of the slot and of its board. An offered call gives the slot
// its call reference; a call that ends collects its billing text when
// GC_getbill asked for it. A task waiting for an operation resumes when a
// call event ends it: "0" with the operation's own event, minus the event
// number with a failure; a task waiting for events resumes with the event
// number, a board-level GC_wait with the channel.
#include <string>

#include "gc_tables.h"
#include "gc_waits.h"
#include "vendor/gc.h"
#include "vendor/isdn.h"
#include "vendor/srl.h"

namespace {

constexpr long kGcEventBase = 0x700;  // a library event less this is its number
constexpr std::size_t kBillingBytes = 64;

// Events that end any operation badly.
bool call_failure(int event) {
  return event == kGcEvTaskFail || event == kGcEvDisconnected || event == kGcEvCallStatus;
}

struct Event {
  int number = 0;
  long crn = 0;
  int result = 0;
};

// The event being handled, as its library gives it.
Event current(int type) {
  Event e;
  if (type == kDtiGlobalCall) {
    METAEVENT m{};
    if (gc_GetMetaEvent(&m) != 0) return e;
    int gcResult = 0, lib = 0;
    long ccResult = 0;
    gc_ResultValue(&m, &gcResult, &lib, &ccResult);
    e.number = static_cast<int>(static_cast<long>(m.evttype) - kGcEventBase);
    e.crn = m.crn;
    e.result = gcResult;
    return e;
  }
  // The ISDN library's events have the numbers of GlobalCall's.
  e.number = static_cast<int>(sr_getevttype(0) - kGcEventBase);
  cc_GetCRN(&e.crn, sr_getevtdatap(0));
  e.result = cc_ResultValue(sr_getevtdatap(0));
  return e;
}

void collect_billing(const GcBoard& b, GcSlot& s) {
  if (!s.billing || !s.crn) return;
  char text[kBillingBytes] = {};
  int r = b.type == kDtiGlobalCall ? gc_GetBilling(s.crn, text) : cc_GetBilling(s.crn, text);
  if (r == 0) s.billingText = text;
}

// GlobalCall gives the further digits of an overlap call an event of its own
// that the bit table lacks; it counts as the ISDN library's information
// event, so a wait for further digits ends on both kinds of span.
int transition_of(int event) { return event == kGcEvMoreDigits ? kGcEvInfo : event; }

void on_event(GcBoard& b, GcSlot& s, const Event& e) {
  const std::uint64_t bit = gc_event_bit(transition_of(e.number));
  s.lastEvent = static_cast<std::uint16_t>(e.number);
  s.eventData = static_cast<std::uint16_t>(e.result);
  s.transitions |= bit;
  b.transitions |= bit;
  b.lastEvent = static_cast<std::uint32_t>(e.number);
  b.eventData = static_cast<std::uint32_t>(gc_channel_of(s));
  if (e.number == kGcEvOffered && e.crn) s.crn = e.crn;
  if (e.number == kGcEvDisconnected) collect_billing(b, s);
  if (s.waitingTask) {
    if (s.waitingForEvent && (!s.awaited || (s.awaited & bit)))
      gc_resume_slot(s, e.number);
    else if (!s.waitingForEvent && (!s.opSuccess || e.number == s.opSuccess))
      gc_resume_slot(s, 0);
    else if (!s.waitingForEvent && call_failure(e.number))
      gc_resume_slot(s, -e.number);
  }
  if (b.waitingTask && b.waitingForEvent) {
    if (!b.awaited)
      gc_resume_board(b, gc_channel_of(s));
    else if (b.awaited & bit)
      gc_resume_board(b, e.number);
  }
}

long slot_event() {
  const long dev = sr_getevtdev(0);
  for (GcBoard& b : trunk_tables().gc)
    for (GcSlot& s : b.slots)
      if (s.lineDev == dev && !s.dChannel) {
        Event e = current(b.type);
        if (e.number) on_event(b, s, e);
        return 0;
      }
  return 0;
}

}  // namespace

void gc_enable_events() {
  for (const GcBoard& b : trunk_tables().gc)
    for (const GcSlot& s : b.slots)
      if (s.lineDev) sr_enbhdlr(s.lineDev, EV_ANYEVT, slot_event);
}
