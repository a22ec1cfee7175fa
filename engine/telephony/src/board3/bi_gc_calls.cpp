// The GlobalCall and ISDN builtins that place, take, hold, transfer and end
// calls on the time slots of the digital boards, and the call parameters,
// information elements and billing they carry.
#include <algorithm>
#include <string>

#include "du_gc.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/trace.h"
#include "gc_builtins.h"
#include "gc_tables.h"
#include "settings/settings.h"

namespace {

constexpr long kBadArgs = -1, kBadParm = -12, kNoConsultation = -194;
// Bits 5, 13, 15 and 30: more than one event can end the wait for digits, so this mask goes
// straight to gc_slot_wait.
constexpr int kMoreDigitsMask = 0x4000a020;

// Places a call from the slot: information elements first, then the call, then the task waits for
// the connected event.
void bi_gc_call() {
  GcSlot* s = gc_get_free_slot(gc_board_arg(), gc_channel_arg());
  if (!s) return bi_ret_int(kGcLookupFailed);
  const std::string number = bi_arg_ansi_short(2);
  // Elements stored by GC_setie are set on the line device before the call is made, since there is
  // no call reference yet. A failure here is traced and the call goes on. ieLength is not cleared,
  // so the same bytes go with later calls until GC_setie changes them.
  if (s->ieLength) {
    gc_select_board(*s);
    int code = du_gc_SetInfoElem(s->lineDev, s->ieLength, s->ie.data());
    gc_trace(code, "dig_SetInfoElem(%u, &IEBuffer)", static_cast<unsigned>(s->ieLength));
    if (trace_structs_on())
      for (int n = 0; n < s->ieLength; ++n) log_printf("IEBuffer[%d] = 0x%02x\n", n, s->ie[static_cast<std::size_t>(n)]);
  }
  const int timeout = static_cast<int>(arg_int(3, 0));
  s->callInfo = 0;
  const bool gcBoard = trunk_tables().gc[static_cast<std::size_t>(s->board)].type == kDtiGlobalCall;
  // A null block is passed just when the board is of the GlobalCall type and GC_setcallparm has
  // not switched the block on. Boards of other types get the slot's block in both cases.
  MAKECALL_BLK* block = gcBoard && !s->callBlock ? nullptr : &s->block;
  gc_select_board(*s);
  // The library writes the new call reference into the slot, where the later builtins find it.
  int code = du_gc_MakeCall(s->lineDev, &s->crn, number.c_str(), block, timeout);
  gc_trace(code, block ? "dig_MakeCall(0x%lx,%s,&CallBlk,CMDF_ASYNC)" : "dig_MakeCall(0x%lx,%s,NULL,CMDF_ASYNC)",
           s->lineDev, number.c_str());
  gc_wait_or_fail(*s, code, kGcEvConnected);
}

// Starts listening for an incoming call and returns at once with the negated code; the task is not
// put to wait.
void bi_gc_enablein() {
  GcSlot* s = gc_get_slot(gc_board_arg(), gc_channel_arg());
  if (!s) return bi_ret_int(kGcLookupFailed);
  gc_select_board(*s);
  int code = du_gc_WaitCall(s->lineDev, &s->crn, 0);
  gc_trace(code, "dig_WaitCall(0x%lx,&CRN,NULL,0,CMDF_ASYNC)", s->lineDev);
  bi_ret_int(-code);
}

// GC_accept and GC_answer: the rings with three arguments, a time-out with four.
void take_call(bool answer) {
  // The count is checked before the slot lookup, because it decides below what the third and
  // fourth arguments mean.
  if (g_call.argc < 2 || g_call.argc > 4) {
    bi_error("266 Must have 2 to 4 args");
    return bi_ret_int(kBadArgs);
  }
  GcSlot* s = gc_call_slot(gc_get_free_slot);
  if (!s) return;
  // With four arguments the third is not read and the ring count is 0.
  const int rings = g_call.argc == 3 ? static_cast<int>(arg_int(2)) : 0;
  gc_select_board(*s);
  int code = answer ? du_gc_AnswerCall(s->crn, rings) : du_gc_AcceptCall(s->crn, rings);
  gc_trace(code, answer ? "dig_AnswerCall(0x%lx, %d, CMDF_ASYNC)" : "dig_AcceptCall(0x%lx, %d, CMDF_ASYNC)", s->crn,
           rings);
  const int done = answer ? kGcEvAnswered : kGcEvAccept;
  // A refused request must return here: no event would follow it, and the task would wait for
  // nothing.
  if (code) return bi_ret_int(-code);
  // With four arguments the last is the time-out of the wait; with two or three, gc_wait_op waits
  // for the same event without a time-out from the script.
  if (g_call.argc == 4)
    gc_slot_wait(arg_int(3), *s, gc_event_bit(done));
  else
    gc_wait_op(*s, done);
}
void bi_gc_accept() { take_call(false); }
void bi_gc_answer() { take_call(true); }

// Drops the call with the given cause and waits for the drop event. The slot keeps its call
// reference, which GC_release needs afterwards.
void bi_gc_disconnect() {
  GcSlot* s = gc_call_slot(gc_get_free_slot);
  if (!s) return;
  const int cause = static_cast<int>(arg_int(2));
  gc_select_board(*s);
  int code = du_gc_DropCall(s->crn, cause);
  gc_trace(code, "dig_DropCall(0x%lx,%d,CMDF_ASYNC)", s->crn, cause);
  gc_wait_or_fail(*s, code, kGcEvDropCall);
}

void bi_gc_release() {
  // Two uses share this builtin. With three arguments it stores the slot's release flag and makes
  // no library call; with two it releases the current call now.
  if (g_call.argc == 3) {
    GcSlot* s = gc_get_slot(gc_board_arg(), gc_channel_arg());
    if (!s) return bi_ret_int(kGcLookupFailed);
    s->release = arg_int(2) != 0;
    return bi_ret_int(0);
  }
  if (g_call.argc != 2) {
    bi_error("266 Must have 2 or 3 args");
    return bi_ret_int(kBadArgs);
  }
  GcSlot* s = gc_call_slot(gc_get_slot);
  if (!s) return;
  gc_select_board(*s);
  const long crn = s->crn;
  int code = du_gc_ReleaseCall(crn);
  gc_trace(code, "dig_ReleaseCall(0x%lx)", crn);
  // Both references are cleared on success alone, so a failed release can be tried again with the
  // same call. Clearing the consultation call makes GC_completetransfer refuse until a new
  // GC_setuptransfer.
  if (code == 0) s->crn = s->consultation = 0;
  bi_ret_int(code);
}

// Works on the line device, so no call is needed. An optional third argument is the time-out of
// the wait for the reset event.
void bi_gc_restart() {
  GcSlot* s = gc_get_free_slot(gc_board_arg(), gc_channel_arg());
  if (!s) return bi_ret_int(kGcLookupFailed);
  gc_select_board(*s);
  int code = du_gc_Restart(s->lineDev);
  gc_trace(code, "RestartISDN(0x%lx)", s->lineDev);
  if (code) return bi_ret_int(-code);
  // Cleared once the restart was accepted, before the task waits, so the old reference is not used
  // for a call that the restart ends.
  s->crn = 0;
  if (g_call.argc == 3)
    gc_slot_wait(arg_int(2), *s, gc_event_bit(kGcEvResetLineDev));
  else
    gc_wait_op(*s, kGcEvResetLineDev);
}

void bi_gc_moredigits() {
  GcSlot* s = gc_call_slot(gc_get_free_slot);
  if (!s) return;
  // The same time-out goes to the library and, further down, to the task's own wait.
  const int count = static_cast<int>(arg_int(2)), timeout = static_cast<int>(arg_int(3));
  gc_select_board(*s);
  int code = du_gc_GetMoreDigits(s->crn, count, timeout);
  gc_trace(code, "dig_GetMoreDigits(0x%lx,%d,%d,CMDF_ASYNC)", s->crn, count, timeout);
  if (code) return bi_ret_int(-code);
  gc_slot_wait(timeout, *s, kMoreDigitsMask);
}

void bi_gc_callack() {
  GcSlot* s = gc_call_slot(gc_get_slot);
  if (!s) return;
  const int value = static_cast<int>(arg_int(4));
  gc_select_board(*s);
  int code = du_gc_CallAck(s->crn, 0, value);
  // Returns the negated code at once without a wait. The value sent is the builtin's fifth
  // argument, index 4.
  gc_trace(code, "dig_CallAck(0x%lx, 0x%lx, %d)", s->crn, 0L, value);
  bi_ret_int(-code);
}

// Changes the state of the line device, not of a call, so the slot needs no call reference. The
// task then waits for the state event.
void bi_gc_setstate() {
  GcSlot* s = gc_get_free_slot(gc_board_arg(), gc_channel_arg());
  if (!s) return bi_ret_int(kGcLookupFailed);
  const int state = static_cast<int>(arg_int(2));
  gc_select_board(*s);
  int code = du_gc_SetChanState(s->lineDev, state);
  gc_trace(code, "dig_SetChanState(0x%lx,%d,CMDF_ASYNC)", s->lineDev, state);
  gc_wait_or_fail(*s, code, kGcEvSetChanState);
}

void bi_gc_setbill() {
  GcSlot* s = gc_call_slot(gc_get_free_slot);
  if (!s) return;
  const int type = static_cast<int>(arg_int(2));
  const long rate = arg_int(3);
  gc_select_board(*s);
  // Billing belongs to a call, so this uses the slot's call reference. The task resumes on the
  // billing event, or at once with the error.
  int code = du_gc_SetBilling(s->crn, type, rate);
  gc_trace(code, "dig_SetBilling(0x%lx,%d,&rate=%ld,CMDF_ASYNC)", s->crn, type, rate);
  gc_wait_or_fail(*s, code, kGcEvSetBilling);
}

// The hold and retrieve family; 'wait' when the task waits for the end.
template <class Op>
void hold_op(bool wait, const char* fmt, Op op) {
  // An operation that waits looks its slot up with gc_get_free_slot and one that does not with
  // gc_get_slot.
  GcSlot* s = gc_call_slot(wait ? gc_get_free_slot : gc_get_slot);
  if (!s) return;
  const int cause = static_cast<int>(arg_int(2));
  gc_select_board(*s);
  int code = op(s->crn, cause);
  // The cause is passed for all formats; those with one conversion ignore it, which printf rules
  // allow. A new format must not use more than these two values, in this order.
  gc_trace(code, fmt, s->crn, static_cast<unsigned>(cause));
  // Just GC_holdack takes this path; the other operations of the family wait.
  if (!wait) return bi_ret_int(code);
  gc_wait_or_fail(*s, code, 0);
}
void bi_gc_holdack() {
  hold_op(false, "dig_HoldAck(0x%lx)", [](long crn, int) { return du_gc_HoldAck(crn); });
}
void bi_gc_holdcall() {
  hold_op(true, "dig_HoldCall(0x%lx, CMDF_ASYNC)", [](long crn, int) { return du_gc_HoldCall(crn); });
}
// The two reject operations take the cause, so the library wrapper fits 'op' directly; the others
// drop it in a lambda.
void bi_gc_holdrej() { hold_op(true, "dig_HoldRej(0x%lx, 0x%x)", du_gc_HoldRej); }
void bi_gc_retrievecall() {
  hold_op(true, "dig_RetrieveCall(0x%lx, CMDF_ASYNC)", [](long crn, int) { return du_gc_RetrieveCall(crn); });
}
void bi_gc_retrieveack() {
  hold_op(true, "dig_RetrieveAck(0x%lx)", [](long crn, int) { return du_gc_RetrieveAck(crn); });
}
void bi_gc_retrieverej() { hold_op(true, "dig_RetrieveRej(0x%lx, 0x%x)", du_gc_RetrieveRej); }

// First half of a supervised transfer: the library stores the consultation call's reference in the
// slot, and GC_completetransfer joins it with the slot's own call.
void bi_gc_setuptransfer() {
  GcSlot* s = gc_transfer_slot();
  if (!s) return;
  gc_select_board(*s);
  int code = du_gc_SetupTransfer(s->crn, &s->consultation);
  gc_trace(code, "dig_SetupTransfer(0x%lx, &ConsCrn)", s->crn);
  if (code) return bi_ret_int(code);
  gc_wait_op(*s, kGcEvSetupTransfer);
}

void bi_gc_completetransfer() {
  GcSlot* s = gc_transfer_slot();
  if (!s) return;
  // Without a consultation call the builtin gives -194 and does not reach the library.
  if (!s->consultation) {
    log_printf("Consultation call not set. Use GC_setuptransfer first.\n");
    return bi_ret_int(kNoConsultation);
  }
  gc_select_board(*s);
  int code = du_gc_CompleteTransfer(s->crn, s->consultation);
  gc_trace(code, "dig_CompleteTransfer(0x%lx, 0x%lx)", s->crn, s->consultation);
  if (code) return bi_ret_int(code);
  gc_wait_op(*s, kGcEvCompleteTransfer);
}

// Transfers the slot's call straight to a number in one step, with no consultation call and so no
// GC_setuptransfer before it.
void bi_gc_blindtransfer() {
  GcSlot* s = gc_transfer_slot();
  if (!s) return;
  const std::string number = bi_arg_ansi_short(2);
  gc_select_board(*s);
  int code = du_gc_BlindTransfer(s->crn, number.c_str(), static_cast<int>(arg_int(3)));
  gc_trace(code, "dig_BlindTransfer(0x%lx, num=%s)", s->crn, number.c_str());
  if (code) return bi_ret_int(code);
  gc_wait_op(*s, kGcEvBlindTransfer);
}

void bi_gc_setcallparm() {
  GcSlot* s = gc_get_slot(gc_board_arg(), gc_channel_arg());
  if (!s) return bi_ret_int(kGcLookupFailed);
  const int id = static_cast<int>(arg_int(2));
  if (id == 0) {
    // Id 0 switches the block off but leaves its contents, so parameters set earlier count again
    // as soon as another id switches it on.
    s->callBlock = false;
    return bi_ret_int(0);
  }
  s->callBlock = true;
  static const char* const kTextNames[] = {"origination_phone_number", "origination_sub_phone_number",
                                           "destination_sub_phone_number"};
  std::string text;
  // The fourth argument is converted to text whatever the id, but a failure matters, and is
  // logged, just for the text parameters 14 to 16. Id 15 picks name 15 - 14 = 1,
  // origination_sub_phone_number.
  if (wide_to_ansi(text, arg_text(3), 65535) < 0 && id >= 14 && id <= 16)
    log_printf("SetMKParm: Unicode to ANSI conversion failed for %s '%s'\n", kTextNames[id - 14], text.c_str());
  // The number and the text form are both handed over, and the id decides which is used. A false
  // result means the id is unknown and gives -12.
  if (!gc_set_call_parm(&s->block, id, arg_int(3), text)) {
    bi_error("526 Bad Parameter ID %d", id);
    return bi_ret_int(kBadParm);
  }
  bi_ret_int(0);
}

void bi_gc_setie() {
  // The setting is the upper limit of one slot's elements, and 0 disables the builtin. The slot's
  // 'ie' must hold at least this many bytes for the copy below.
  const long most = setting_int(setting_row::R4_gcIEBytes);
  if (most == 0) {
    bi_error("gcIEBytes is 0 in QEL settings file");
    return bi_ret_int(kBadArgs);
  }
  const long count = arg_int(3);
  if (count < 0 || count > most) {
    bi_error("168 Too many bytes");
    return bi_ret_int(kBadArgs);
  }
  GcSlot* s = gc_get_slot(gc_board_arg(), gc_channel_arg());
  if (!s) return bi_ret_int(kGcLookupFailed);
  const std::uint8_t* from = buf_address(static_cast<int>(arg_int(2)));
  if (!from) {
    bi_error("012 Bad buffer nr");
    return bi_ret_int(kBadArgs);
  }
  // The copy comes after all the checks, so a refused call leaves the former elements in place. A
  // count of 0 copies nothing and sets the length to 0: GC_call then sends no elements and
  // GC_sendmsg refuses.
  std::copy(from, from + count, s->ie.begin());
  s->ieLength = static_cast<int>(count);
}

void bi_gc_sendmsg() {
  GcSlot* s = gc_call_slot(gc_get_slot);
  if (!s) return;
  // The message consists of the elements GC_setie stored, so there must be some. The test also
  // makes ie[0] in the trace a stored byte. The elements stay for the next call or message.
  if (!s->ieLength) {
    bi_error("999 No information to send, use GC_setie");
    return bi_ret_int(kGcLookupFailed);
  }
  const int type = static_cast<int>(arg_int(2));
  gc_select_board(*s);
  int code = du_gc_SndMsg(s->crn, type, s->ie.data(), s->ieLength);
  gc_trace(code, "dig_SndMsg(0x%lx,%d, 0x%x, %d)", s->crn, type, static_cast<unsigned>(s->ie[0]), s->ieLength);
  bi_ret_int(code);
}

}  // namespace

// Ties the builtin numbers to their handlers. The handlers are local to this source, so a new one
// can be reached by scripts just when it gets a row here.
void register_gc_call_builtins() {
  bi_register({{Builtin::GC_call, bi_gc_call},
               {Builtin::GC_enablein, bi_gc_enablein},
               {Builtin::GC_accept, bi_gc_accept},
               {Builtin::GC_answer, bi_gc_answer},
               {Builtin::GC_disconnect, bi_gc_disconnect},
               {Builtin::GC_release, bi_gc_release},
               {Builtin::GC_restart, bi_gc_restart},
               {Builtin::GC_moredigits, bi_gc_moredigits},
               {Builtin::GC_callack, bi_gc_callack},
               {Builtin::GC_setstate, bi_gc_setstate},
               {Builtin::GC_setbill, bi_gc_setbill},
               {Builtin::GC_holdack, bi_gc_holdack},
               {Builtin::GC_holdcall, bi_gc_holdcall},
               {Builtin::GC_holdrej, bi_gc_holdrej},
               {Builtin::GC_retrievecall, bi_gc_retrievecall},
               {Builtin::GC_retrieveack, bi_gc_retrieveack},
               {Builtin::GC_retrieverej, bi_gc_retrieverej},
               {Builtin::GC_setuptransfer, bi_gc_setuptransfer},
               {Builtin::GC_completetransfer, bi_gc_completetransfer},
               {Builtin::GC_blindtransfer, bi_gc_blindtransfer},
               {Builtin::GC_setcallparm, bi_gc_setcallparm},
               {Builtin::GC_setie, bi_gc_setie},
               {Builtin::GC_sendmsg, bi_gc_sendmsg}});
}
