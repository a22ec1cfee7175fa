// The GlobalCall and ISDN builtins around events: the last event and its
// data, the transitions seen, the waits for events and their abort, and the
// slot a task takes for itself.
#include "gc_builtins.h"
#include "gc_tables.h"

namespace {

constexpr long kGcWaitBadParm = -12, kTaken = -9;

// The letter's event, else #3 as an event number.
int event_arg() {
  const char16_t* text = arg_text(2);
  // The first character is tried as an event letter; a 0 from gc_letter_event means it is none,
  // and the argument is then read as a number.
  if (int e = gc_letter_event(text[0])) return e;
  return static_cast<int>(arg_int(2));
}

void bi_gc_lastevt() {
  GcSlot* s = gc_get_slot(gc_board_arg(), gc_channel_arg());
  bi_ret_int(s ? s->lastEvent : kGcLookupFailed);
}

void bi_gc_lastdata() {
  GcSlot* s = gc_get_slot(gc_board_arg(), gc_channel_arg());
  bi_ret_int(s ? s->eventData : kGcLookupFailed);
}

// The transitions of the slot, or of the board with channel 0.
std::uint64_t* transitions() {
  if (gc_channel_arg() == 0) {
    GcBoard* b = gc_get_board(gc_board_arg());
    return b ? &b->transitions : nullptr;
  }
  GcSlot* s = gc_get_slot(gc_board_arg(), gc_channel_arg());
  return s ? &s->transitions : nullptr;
}

void bi_gc_trans() {
  std::uint64_t* seen = transitions();
  if (!seen) return bi_ret_int(kGcLookupFailed);
  // An event without a bit of its own gives 0 here and no error, whereas bi_gc_waittrans refuses
  // it.
  bi_ret_int((*seen & gc_event_bit(event_arg())) ? 1 : 0);
}

// Forgets all transitions at once, so a later bi_gc_waittrans waits for a new event instead of
// returning on an old one.
void bi_gc_clrtrans() {
  std::uint64_t* seen = transitions();
  if (!seen) return bi_ret_int(kGcLookupFailed);
  *seen = 0;
  bi_ret_str(u"0");
}

void bi_gc_wait() {
  if (gc_channel_arg() == 0) {
    GcBoard* b = gc_check_board_free(gc_board_arg());
    if (!b) return bi_ret_int(kGcLookupFailed);
    b->lastEvent = b->eventData = 0;
    return gc_board_wait(0, *b, 0);
  }
  GcSlot* s = gc_get_free_slot(gc_board_arg(), gc_channel_arg());
  if (!s) return bi_ret_int(kGcLookupFailed);
  gc_slot_wait(0, *s, 0);
}

// Returns at once when the event is already among the transitions, and otherwise waits for it.
// Without this look at the transitions, a task asking after the event arrived would wait for
// another one.
void bi_gc_waittrans() {
  if (g_call.argc != 3 && g_call.argc != 4) return bi_error("266 Must have 3 or 4 arguments");
  const long timeout = arg_int(3, 0);
  GcBoard* b = nullptr;
  GcSlot* s = nullptr;
  if (gc_channel_arg() == 0) {
    if (!(b = gc_check_board_free(gc_board_arg()))) return bi_ret_int(kGcLookupFailed);
  } else if (!(s = gc_get_free_slot(gc_board_arg(), gc_channel_arg()))) {
    return bi_ret_int(kGcLookupFailed);
  }
  const int event = event_arg();
  const std::uint64_t bit = gc_event_bit(event);
  // One of b and s is set by now: b for channel 0, s for other channels.
  const std::uint64_t seen = b ? b->transitions : s->transitions;
  if (bit && (seen & bit)) return bi_ret_int(event);
  if (!bit) {
    bi_error("388 Unknown event requested");
    return bi_ret_int(kGcWaitBadParm);
  }
  if (b) return gc_board_wait(timeout, *b, bit);
  gc_slot_wait(timeout, *s, bit);
}

// The slot the task uses, D channels left out.
GcSlot* used_by(const TaskContext* t) {
  for (GcBoard& b : trunk_tables().gc)
    for (GcSlot& s : b.slots)
      if (!s.dChannel && s.usingTask == t) return &s;
  return nullptr;
}

// Keeps two rules: a slot has at most one using task, and a task uses at most one slot outside the
// D channels. Board 0 with channel 0 gives the slot back, which has to happen before another can
// be taken; asking again for the slot already held changes nothing.
void bi_gc_use() {
  const long board = gc_board_arg(), channel = gc_channel_arg();
  GcSlot* mine = used_by(g_cur_task);
  if (board == 0 && channel == 0) {
    if (mine) mine->usingTask = nullptr;
    return;
  }
  GcSlot* s = gc_get_slot(board, channel);  // a D channel has no line device
  if (!s) return bi_ret_int(kGcLookupFailed);
  if (s->usingTask && s->usingTask != g_cur_task) {
    bi_error("362 Task %d already using the slot", s->usingTask->number);
    return bi_ret_int(kTaken);
  }
  if (mine && mine != s) {
    bi_error("999 Task already using different board/slot");
    return bi_ret_int(kTaken);
  }
  s->usingTask = g_cur_task;
}

void bi_gc_abort() {
  if (gc_channel_arg() == 0) {
    GcBoard* b = gc_get_board(gc_board_arg());
    if (!b) return bi_ret_int(kGcLookupFailed);
    // 1 means that no task waits, 2 that one waits for something other than an event; in both
    // cases nothing is resumed.
    if (!b->waitingTask) return bi_ret_str(u"1");
    if (!b->waitingForEvent) return bi_ret_str(u"2");
    // The waiting task is resumed with kGcAborted in place of an event.
    return gc_resume_board(*b, kGcAborted);
  }
  GcSlot* s = gc_get_slot(gc_board_arg(), gc_channel_arg());
  if (!s) return bi_ret_int(kGcLookupFailed);
  if (!s->waitingTask) return bi_ret_str(u"1");
  if (!s->waitingForEvent) return bi_ret_str(u"2");
  gc_resume_slot(*s, kGcAborted);
}

}  // namespace

void register_gc_wait_builtins() {
  bi_register({{Builtin::GC_lastevt, bi_gc_lastevt},
               {Builtin::GC_lastdata, bi_gc_lastdata},
               {Builtin::GC_trans, bi_gc_trans},
               {Builtin::GC_clrtrans, bi_gc_clrtrans},
               {Builtin::GC_wait, bi_gc_wait},
               {Builtin::GC_waittrans, bi_gc_waittrans},
               {Builtin::GC_use, bi_gc_use},
               {Builtin::GC_abort, bi_gc_abort}});
}
