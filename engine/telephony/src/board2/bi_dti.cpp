// The digital-trunk builtins (DTI_, t1_, e1_ and DMX_route): signalling
// bits, idle patterns, alarms, winks, dialling, test tones, board parameters
// and switching on the time slots of the digital boards, and the waits for
// their signalling transitions.
#include <string>
#include <vector>

#include "board2_builtins.h"
#include "board_builtins.h"
#include "du_digital.h"
#include "dti_letters.h"
#include "dti_waits.h"
#include "engine/log.h"
#include "r4_lines.h"
#include "vendor/t1e1.h"
#include "vendorapi/trace.h"

namespace {

// kOpSelection is what DTI_use stores when the script gives no letters; kAlreadySeen is
// DTI_waittrans's answer when there is no need to wait.
constexpr long kNoDrivers = -4, kObsolete = -14, kSlotInUse = 167, kOpSelection = 0x002, kAlreadySeen = 6;

int board_arg() { return static_cast<int>(arg_int(0)); }
int slot_arg() { return static_cast<int>(arg_int(1)); }
unsigned u(long v) { return static_cast<unsigned>(v); }

// Transition bits of the letters of 'text'; false after "388" for a bad one.
bool letters_to_bits(const char16_t* text, std::uint32_t* bits, std::uint32_t* mask) {
  *bits = 0;
  // The mask is optional because DTI_waittrans needs just the transition bits. An empty text
  // succeeds with both values 0.
  if (mask) *mask = 0;
  for (const char16_t* c = text; *c; ++c) {
    const DtiLetter* l = dti_letter(*c);
    if (!l) {
      bi_error("388 Unknown transition '%c'", static_cast<char>(*c));
      return false;
    }
    *bits |= l->bit;
    // A letter carries two values: 'bit' is compared with the transitions recorded for a slot,
    // while 'mask' is what DTI_watch hands to the board library as its message mask.
    if (mask) *mask |= l->mask;
  }
  return true;
}

void bi_dti_setparm() {
  int code = du_chgglobal(u(arg_int(0)), u(arg_int(1)), u(arg_int(2)));
  dti_trace(code, "chgglobal(%d, 0x%04x, 0x%04x)", board_arg(), u(arg_int(1)), u(arg_int(2)));
  // Library codes are negated for the script: 0 stays 0 and code 7 becomes -7.
  bi_ret_int(-code);
}

void bi_dti_idle() {
  int code = du_chgidle(u(board_arg()), u(slot_arg()), u(arg_int(2)));
  dti_trace(code, "chgidle(%d, %d, 0x%04x)", board_arg(), slot_arg(), u(arg_int(2)));
  bi_ret_int(-code);
}

void bi_dti_watch() {
  std::uint32_t bits = 0, mask = 0;
  // The letters are decoded before the board is touched, so a bad one leaves the slot's present
  // mask as it was.
  if (!letters_to_bits(arg_text(2), &bits, &mask)) return bi_ret_int(kDtiFailed);
  // Clears the 16 mask bits first, so the new letters replace the watched set instead of adding to
  // it. If clearing fails, nothing is set and the clearing code is the result; an empty text
  // leaves nothing watched.
  int code = du_clrmsgmsk(u(board_arg()), u(slot_arg()), 0xffff);
  dti_trace(code, "clrmsgmsk(%d, %d, %04x)", board_arg(), slot_arg(), 0xffffu);
  if (code == 0) {
    code = du_setmsgmsk(u(board_arg()), u(slot_arg()), mask);
    dti_trace(code, "setmsgmsk(%d, %d, %04x)", board_arg(), slot_arg(), mask);
  }
  bi_ret_int(-code);
}

// Shared by DTI_setsig and DTI_clrsig: the same bits are either raised or dropped, and bits
// outside the argument are not mentioned to the library.
void signal(bool set) {
  unsigned bits = u(arg_int(2));
  int code = set ? du_setsignal(u(board_arg()), u(slot_arg()), bits) : du_clrsignal(u(board_arg()), u(slot_arg()), bits);
  dti_trace(code, set ? "setsignal(%d, %d, 0x%04x)" : "clrsignal(%d, %d, 0x%04x)", board_arg(), slot_arg(), bits);
  bi_ret_int(-code);
}
void bi_dti_clrsig() { signal(false); }
void bi_dti_setsig() { signal(true); }

void bi_dti_tone() {
  // Any nonzero argument counts as on, so 5 is passed as 1.
  int on = arg_int(2) != 0;
  int code = du_testtone(u(board_arg()), u(slot_arg()), u(on));
  dti_trace(code, "testtone(%d, %d, %d)", board_arg(), slot_arg(), on);
  bi_ret_int(-code);
}

void bi_dti_getsig() {
  if (!dti_check_board_free(board_arg())) return bi_ret_int(kDtiFailed);
  if (!dti_check_slot(board_arg(), slot_arg())) return bi_ret_int(kDtiFailed);
  // The library reports a whole board at once, one byte per slot, so the buffer must cover all of
  // the board's slots even though one is wanted. The two checks above make both indexes valid.
  std::vector<std::uint8_t> bits(board_tables().digital[static_cast<std::size_t>(board_arg() - 1)].slots.size());
  int code = du_getbdsg(u(board_arg()), bits.data());
  dti_trace(code, "getdbsg(%d, &SigBits)", board_arg());
  if (code) return bi_ret_int(-code);
  unsigned b = bits[static_cast<std::size_t>(slot_arg() - 1)];
  // Picks bit n of the slot's byte, counting from the lowest.
  auto bit = [&](int n) { return (b >> n) & 1u; };
  if (GetDialogicAPILog())
    log_printf("DTI bit state board %d slot %d\nReceive ABCD=%u%u%u%u Transmit ABCD=%u%u%u%u\n", board_arg(),
               slot_arg(), bit(0), bit(1), bit(4), bit(5), bit(2), bit(3), bit(6), bit(7));
  // The result is bits 0 to 3, lowest first: a byte of 0x05 gives "1010". By the labels of the log
  // text above, these are receive A and B, then transmit A and B; the C and D bits appear in the
  // log alone.
  bi_ret_printf("%u%u%u%u", bit(0), bit(1), bit(2), bit(3));
}

void bi_dti_setalarm() {
  int code = du_setalrm(u(board_arg()), u(arg_int(1)));
  dti_trace(code, "setalrm(%d, 0x%04x)", board_arg(), u(arg_int(1)));
  bi_ret_int(-code);
}

void bi_dti_alarm() {
  // Just the low byte goes to the board: 0x102 is sent as 2.
  unsigned alarm = u(arg_int(1)) & 0xFF;
  int on = arg_int(2) != 0;
  int code = du_xmitalrm(u(board_arg()), alarm, u(on));
  dti_trace(code, "xmitalrm(%d, %d, %d)", board_arg(), alarm, on);
  bi_ret_int(-code);
}

void bi_dti_sigsource() {
  int code = du_xmittype(u(board_arg()), u(slot_arg()), u(arg_int(2)));
  dti_trace(code, "xmittype(%d, %d, 0x%04x)", board_arg(), slot_arg(), u(arg_int(2)));
  bi_ret_int(-code);
}

void bi_dti_trans() {
  if (!dti_board(board_arg())) {
    bi_error("160 Invalid DTI/xxx board number");
    return bi_ret_int(kDtiFailed);
  }
  DtiSlotEntry* s = dti_check_slot(board_arg(), slot_arg());
  if (!s) return bi_ret_int(kDtiFailed);
  // Letters are taken from left to right. 'h' overwrites the result with the hook state, while a
  // recorded transition sets it to 1, so order matters: with hook state 0, a recorded letter
  // followed by 'h' gives 0, and 'h' followed by that letter gives 1.
  long result = 0;
  for (const char16_t* c = arg_text(2); *c; ++c) {
    if (*c == u'h') {
      // The hook state is asked of the library at this moment; the other letters look at what the
      // slot entry has recorded so far.
      result = du_ms_hookstate(u(board_arg()), u(slot_arg()));
      continue;
    }
    const DtiLetter* l = dti_letter(*c);
    if (!l) {
      bi_error("389 Unknown transition type '%c'", static_cast<char>(*c));
      return bi_ret_int(kDtiFailed);
    }
    // Testing does not consume the transition: it stays recorded, and this function does not clear
    // it.
    if (s->transitions & l->bit) result = 1;
  }
  bi_ret_int(result);
}

// Forgets the recorded transitions. DTI_waittrans answers at once for one already recorded, so a
// script that wants a fresh transition clears first. A result is set just for a bad slot.
void bi_dti_clrtrans() {
  if (DtiSlotEntry* s = dti_check_slot(board_arg(), slot_arg()))
    s->transitions = 0;
  else
    bi_ret_int(kDtiFailed);
}

void bi_dti_wait() {
  // One argument waits on the whole board, two on a single slot.
  if (g_call.argc == 1) {
    DtiBoardEntry* b = dti_check_board_free(board_arg());
    if (!b) return bi_ret_int(kDtiFailed);
    dti_wait_board(*b);
    // Marks the wait as one DTI_abort may end. Waits begun through wait_or_fail do not set the
    // flag, and DTI_abort answers "2" while it is clear.
    b->waitingForEvent = true;
    return;
  }
  if (g_call.argc != 2) {
    bi_error("266 Must have 1 or 2 args");
    return bi_ret_int(kDtiFailed);
  }
  DtiSlotEntry* s = dti_check_slot_free(board_arg(), slot_arg());
  if (!s) return bi_ret_int(kDtiFailed);
  dti_wait_slot(*s);
  s->waitingForEvent = true;
  // No particular transition is named for this wait, unlike DTI_waittrans, which passes its bits
  // along.
  s->awaited = 0;
}

void bi_dti_waittrans() {
  if (g_call.argc != 3 && g_call.argc != 4) return bi_error("266 Must have 3 or 4 arguments");
  DtiSlotEntry* s = dti_check_slot_free(board_arg(), slot_arg());
  std::uint32_t bits = 0;
  // The slot is tested before the letters are read, so a slot that cannot be used gives no "388"
  // as well. The null pointer leaves out the message mask, which has no use here.
  if (!s || !letters_to_bits(arg_text(2), &bits, nullptr)) return bi_ret_int(kDtiFailed);
  // One recorded transition out of those asked for is enough to return 6 without suspending the
  // task.
  if (s->transitions & bits) return bi_ret_int(kAlreadySeen);
  // The fourth argument is optional and passes as 0 when left out.
  dti_wait_slot_trans(arg_int(3, 0), *s, bits);
}

void bi_dti_evtdata() {
  // Two arguments read the slot's last event data; any other count reads the board's.
  if (g_call.argc == 2) {
    DtiSlotEntry* s = dti_check_slot(board_arg(), slot_arg());
    return bi_ret_int(s ? static_cast<long>(s->eventData) : kDtiFailed);
  }
  DtiBoardEntry* b = dti_board(board_arg());
  if (!b) bi_error("160 Invalid DTI/xxx board number");
  bi_ret_int(b ? static_cast<long>(b->eventData) : kDtiFailed);
}

// After a started operation: the task waits for its end, or gets the failure.
void wait_or_fail(DtiSlotEntry& s, int code) {
  // A start that failed has no completion to wait for, so the task gets the negated code and runs
  // on. With code 0 it is suspended, and its result comes when the operation ends.
  if (code) return bi_ret_int(-code);
  dti_wait_slot(s);
}

void bi_dti_dial() {
  // A slot entry has room for one waiting task, so a slot that is not free is refused before any
  // digit goes out.
  DtiSlotEntry* s = dti_check_slot_free(board_arg(), slot_arg());
  if (!s) return bi_ret_int(kDtiFailed);
  // The narrow copy serves the trace line; the library is given the script's own wide text.
  const std::string& digits = bi_arg_ansi_short(2);
  int code = du_dt_dial(u(board_arg()), u(slot_arg()), arg_text(2));
  dti_trace(code, "dtidial(%d, %d, %s)", board_arg(), slot_arg(), digits.c_str());
  wait_or_fail(*s, code);
}

void bi_dti_wink() {
  DtiSlotEntry* s = dti_check_slot_free(board_arg(), slot_arg());
  if (!s) return bi_ret_int(kDtiFailed);
  int code = du_xmitwink(u(board_arg()), u(slot_arg()));
  dti_trace(code, "xmitwink(%d, %d)", board_arg(), slot_arg());
  wait_or_fail(*s, code);
}

// The multi-task function is the board's wait for a seizure of the slot.
void bi_e1_waitcall() {
  DtiSlotEntry* s = dti_check_slot(board_arg(), slot_arg());
  if (!s) return bi_ret_int(kDtiFailed);
  int code = du_dtmtask(u(board_arg()), u(slot_arg()), DTMT_WAITCALL);
  dti_trace(code, "dtmtask(%u, %u, %u)", u(board_arg()), u(slot_arg()), unsigned{DTMT_WAITCALL});
  wait_or_fail(*s, code);
}

void bi_e1_setclrsig() {
  int code = du_setclrsb(u(board_arg()), u(slot_arg()), u(arg_int(2)));
  dti_trace(code, "setclrsb(%d, %d, 0x%04x)", board_arg(), slot_arg(), u(arg_int(2)));
  bi_ret_int(-code);
}

// The first match is enough, because DTI_use refuses a task a second slot. Null means the task
// holds none.
DtiSlotEntry* used_by(const TaskContext* t) {
  for (DtiBoardEntry& b : trunk_tables().dti)
    for (DtiSlotEntry& s : b.slots)
      if (s.usingTask == t) return &s;
  return nullptr;
}

void bi_dti_use() {
  if (g_call.argc != 2 && g_call.argc != 3) {
    bi_error("266 Must have 2 or 3 arguments");
    return bi_ret_int(kDtiFailed);
  }
  DtiBoardEntry* b = dti_board(board_arg());
  if (!b) {
    bi_error("160 Invalid DTI/xxx board number");
    return bi_ret_int(kDtiFailed);
  }
  // Looked up before the named slot is examined, because both the release by '-' and the one-slot
  // rule below concern the slot the task already holds.
  DtiSlotEntry* mine = used_by(g_cur_task);
  if (slot_arg() < 1 || slot_arg() > static_cast<int>(b->slots.size())) {
    bi_error("160 Invalid %s time-slot number", dti_board_name(board_arg()));
    return bi_ret_int(kSlotInUse);
  }
  DtiSlotEntry& s = b->slots[static_cast<std::size_t>(slot_arg() - 1)];
  // Another task's claim blocks this one, while a task may name its own slot again to change its
  // selection.
  if (s.usingTask && s.usingTask != g_cur_task) {
    bi_error("366 Task nr %d already called DTI_use for this time-slot", s.usingTask->number);
    return bi_ret_int(kSlotInUse);
  }
  std::uint16_t selection = kOpSelection;
  if (g_call.argc == 3) {
    // With letters given, the default is dropped and the selection is built from them alone.
    // Unknown letters are skipped here without an error, unlike in letters_to_bits.
    selection = 0;
    for (const char16_t* c = arg_text(2); *c; ++c) {
      // '-' anywhere in the text releases the slot the task holds, even if the call named a
      // different one, and ends the call without storing a selection. The named board and slot
      // must still have passed the checks above.
      if (*c == u'-') {
        if (mine) mine->usingTask = nullptr;
        return;
      }
      if (const DtiLetter* l = dti_letter(*c)) selection = static_cast<std::uint16_t>(selection | l->bit);
    }
  }
  // A task holds one slot at a time: it must release the old one with '-' before it can claim
  // another.
  if (mine && mine != &s) {
    bi_error("999 Task already using different board/slot");
    return bi_ret_int(kSlotInUse);
  }
  s.usingTask = g_cur_task;
  s.selection = selection;
}

// Answers "1" when no task waits and "2" when the waiting task is in an operation such as a dial
// or wink rather than a wait for events. Otherwise the waiting task, not the caller, is resumed
// with -3.
void bi_dti_abort() {
  if (g_call.argc != 1 && g_call.argc != 2) {
    bi_error("266 Must have 1 or 2 args");
    return bi_ret_int(kDtiFailed);
  }
  if (g_call.argc == 1) {
    DtiBoardEntry* b = dti_board(board_arg());
    if (!b) {
      bi_error("160 Invalid DTI/xxx board number");
      return bi_ret_int(kDtiFailed);
    }
    if (!b->waitingTask) return bi_ret_str(u"1");
    if (!b->waitingForEvent) return bi_ret_str(u"2");
    return dti_resume_board(*b, -3);
  }
  DtiSlotEntry* s = dti_check_slot(board_arg(), slot_arg());
  if (!s) return bi_ret_int(kDtiFailed);
  if (!s->waitingTask) return bi_ret_str(u"1");
  if (!s->waitingForEvent) return bi_ret_str(u"2");
  dti_resume_slot(*s, -3);
}

// The version words are never set by the board: they read 0.
void bi_dti_ver() { bi_ret_printf("%02x.%02x", 0u, 0u); }

// Stands in for three retired builtins at once; a script calling one gets the error and -14.
void obsolete() {
  bi_error("315 Obsolete function");
  bi_ret_int(kObsolete);
}

void bi_dti_diag() {
  bi_error("305 Not implemented");
  bi_ret_int(kObsolete);
}

// Registered under both DTI_trace and fx_trace. It reports the error but sets no result.
void bi_dti_trace() { bi_error("999 obsolete function, use trace()"); }

// On false the error and the result -4 are already set, so callers must not set another.
bool drivers_present() {
  if (r4_lines().dialogicPresent) return true;
  bi_error("060 Dialogic Drivers not installed/started");
  bi_ret_int(kNoDrivers);
  return false;
}

void bi_dti_boards() {
  if (drivers_present()) bi_ret_int(du_dti_board_count());
}
void bi_dti_boardchans() {
  if (drivers_present()) bi_ret_int(du_dti_board_slots(board_arg()));
}
void bi_dti_boardtype() {
  if (drivers_present()) bi_ret_int(du_dti_board_type(board_arg()));
}

void bi_dmx_route() {
  int a = static_cast<int>(arg_int(1)), b = static_cast<int>(arg_int(2)), c = static_cast<int>(arg_int(3));
  int code = du_dm_route(u(board_arg()), a, b, c);
  dti_trace(code, "dm_route(%d, %d, %d, %d)", board_arg(), a, b, c);
  bi_ret_int(-code);
}

void bi_dump() {
  long what = arg_int(0);
  // Selectors 0 to 4 and 6 are accepted without any output; 5 and the rest get the error.
  if ((what < 0 || what > 4) && what != 6) bi_error("387 Undefined");
}

}  // namespace

void register_dti_builtins() {
  bi_register({{Builtin::DTI_setparm, bi_dti_setparm},     {Builtin::DTI_idle, bi_dti_idle},
               {Builtin::DTI_watch, bi_dti_watch},         {Builtin::DTI_clrsig, bi_dti_clrsig},
               {Builtin::DTI_setsig, bi_dti_setsig},       {Builtin::DTI_tone, bi_dti_tone},
               {Builtin::DTI_getsig, bi_dti_getsig},       {Builtin::DTI_setalarm, bi_dti_setalarm},
               {Builtin::DTI_alarm, bi_dti_alarm},         {Builtin::DTI_sigsource, bi_dti_sigsource},
               {Builtin::DTI_trans, bi_dti_trans},         {Builtin::DTI_clrtrans, bi_dti_clrtrans},
               {Builtin::DTI_wait, bi_dti_wait},           {Builtin::DTI_waittrans, bi_dti_waittrans},
               {Builtin::DTI_evtdata, bi_dti_evtdata},     {Builtin::DTI_dial, bi_dti_dial},
               {Builtin::DTI_wink, bi_dti_wink},           {Builtin::e1_waitcall, bi_e1_waitcall},
               {Builtin::e1_setclrsig, bi_e1_setclrsig},   {Builtin::DTI_use, bi_dti_use},
               {Builtin::DTI_abort, bi_dti_abort},         {Builtin::DTI_ver, bi_dti_ver},
               {Builtin::DTI_getdigits, obsolete},         {Builtin::DTI_get_slot_attr, obsolete},
               {Builtin::DTI_digitctl, obsolete},          {Builtin::DTI_diag, bi_dti_diag},
               {Builtin::DTI_trace, bi_dti_trace},         {Builtin::fx_trace, bi_dti_trace},
               {Builtin::DTI_boards, bi_dti_boards},       {Builtin::DTI_boardchans, bi_dti_boardchans},
               {Builtin::DTI_boardtype, bi_dti_boardtype}, {Builtin::DMX_route, bi_dmx_route},
               {Builtin::_dump, bi_dump}});
}
