// The GlobalCall and ISDN builtins that read and set what a time slot and
// its call carry: parameters, states, numbers, call information, billing,
// signalling information, the network's call reference, the voice channel
// and the bus time slots, the library's trace and event mask.
#include <algorithm>
#include <cstring>
#include <string>

#include "du_gc.h"
#include "engine/runtime.h"
#include "gc_builtins.h"
#include "gc_tables.h"

namespace {

constexpr long kGcInfoBadArgs = -1, kGcInfoBadParm = -12, kBadBuffer = -5, kNoCall = -194;
// The cap turns a value above 159 into 160, so 159 and 160 pass unchanged and 200 is sent as 160.
constexpr int kCappedParm = 21, kCappedLibraryParm = 30874, kCapAbove = 159, kCap = 160, kEventMaskParm = 1;
// Item numbers that bi_gc_getinfo answers from the board or slot tables; other numbers go to the
// library as they are. 257 is answered here only for a slot of a GlobalCall board.
constexpr int kCallInfoByte = 257, kBoardInfo = 4096, kSlotElements = 4097, kBoardCallInfo = 4098;
constexpr unsigned long kBoardEventMask = 128;
constexpr int kMaskOn = 3, kMaskOff = 2;
constexpr std::size_t kToScriptBuffer = 511, kSlotElementBytes = 256;

// Links or unlinks the slot's line device and the voice line in #3. The line number goes down as
// it is: du_gc_Attach and du_gc_Detach turn it into a handle and answer kDuGcNoVoice when there is
// none.
void bi_gc_attach(bool attach) {
  GcSlot* s = gc_get_slot(gc_board_arg(), gc_channel_arg());
  if (!s) return bi_ret_int(kGcLookupFailed);
  const int voice = static_cast<int>(arg_int(2));
  // The selection has to stand directly before the library call, here and in the builtins below:
  // the du_gc_ functions choose the library by the current board type and reset it to 0 on the way
  // out, so an earlier selection is used up.
  gc_select_board(*s);
  int code = attach ? du_gc_Attach(s->lineDev, voice) : du_gc_Detach(s->lineDev, voice);
  gc_trace(code, attach ? "dig_Attach(0x%lx,%d, SYNC)" : "dig_Detach(0x%lx,%d, SYNC)", s->lineDev, voice);
  bi_ret_int(code);
}
void bi_gc_attach() { bi_gc_attach(true); }
void bi_gc_detach() { bi_gc_attach(false); }

// Gives the handle itself on success and the library's code unchanged on failure. The handle
// starts at 0 because du_gc_GetNetworkH and du_gc_GetVoiceH read it for their trace even when the
// call wrote nothing.
void handle_of(bool network) {
  GcSlot* s = gc_get_slot(gc_board_arg(), gc_channel_arg());
  if (!s) return bi_ret_int(kGcLookupFailed);
  int h = 0;
  gc_select_board(*s);
  int code = network ? du_gc_GetNetworkH(s->lineDev, &h) : du_gc_GetVoiceH(s->lineDev, &h);
  gc_trace(code, network ? "dig_GetNetworkH(0x%lx,%d)" : "dig_GetVoiceH(0x%lx,%d)", s->lineDev, h);
  bi_ret_int(code ? code : h);
}
void bi_gc_getneth() { handle_of(true); }
void bi_gc_getvoiceh() { handle_of(false); }

void bi_gc_getparm() {
  GcSlot* s = gc_get_slot(gc_board_arg(), gc_channel_arg());
  if (!s) return bi_ret_int(kGcLookupFailed);
  const int parm = gc_parm_id(static_cast<int>(arg_int(2)));
  long value = 0;
  gc_select_board(*s);
  int code = du_gc_GetParm(s->lineDev, parm, &value);
  gc_trace(code, "dig_GetParm(0x%lx,%d,&Value=%ld)", s->lineDev, parm, value);
  // Value and error share one result, and the error is the one negated: a value of 3 returns 3,
  // error code 3 returns -3.
  bi_ret_int(code ? -code : value);
}

// Channel 0 or below addresses the board itself, where the event mask switch is the one parameter
// accepted; a positive channel addresses a slot.
void bi_gc_setparm() {
  const long board = gc_board_arg();
  if (gc_channel_arg() <= 0) {
    if (!gc_get_board(board)) return bi_ret_int(kGcLookupFailed);
    if (arg_int(2) != kEventMaskParm) {
      bi_error("511 invalid board parameter number %ld", arg_int(2));
      return bi_ret_int(kGcInfoBadParm);
    }
    const int action = arg_int(3) != 0 ? kMaskOn : kMaskOff;
    // No board selection is needed here, since du_gc_SetEvtMsk looks the board up and sets the
    // board type itself.
    int code = du_gc_SetEvtMsk(static_cast<int>(board), kBoardEventMask, action);
    gc_trace(code, "dig_SetEvtMsk(%ld,0x%lx,%d)", board, kBoardEventMask, action);
    return bi_ret_int(-code);
  }
  GcSlot* s = gc_get_slot(board, gc_channel_arg());
  if (!s) return bi_ret_int(kGcLookupFailed);
  const int script = static_cast<int>(arg_int(2));
  const int parm = gc_parm_id(script);
  long value = arg_int(3);
  // The test uses the script's number, before gc_parm_id's translation, so the cap depends on what
  // the script wrote and not on the translated number.
  const bool capped = script == kCappedParm || script == kCappedLibraryParm;
  if (capped && value > kCapAbove) value = kCap;
  gc_select_board(*s);
  int code = du_gc_SetParm(s->lineDev, parm, value);
  gc_trace(code, "dig_SetParm(0x%lx,%d,&%ld)", s->lineDev, parm, value);
  // The slot keeps the value as sent, after the cap, and only when the library took it: a refused
  // 200 leaves the old parmValue, an accepted one stores 160.
  if (code == 0 && capped) s->parmValue = value;
  bi_ret_int(-code);
}

void bi_gc_setcnum() {
  GcSlot* s = gc_get_slot(gc_board_arg(), gc_channel_arg());
  if (!s) return bi_ret_int(kGcLookupFailed);
  const std::string number = bi_arg_ansi_short(2);
  gc_select_board(*s);
  int code = du_gc_SetCallingNum(s->lineDev, number.c_str());
  gc_trace(code, "dig_SetCallingNum(0x%lx,%s)", s->lineDev, number.c_str());
  bi_ret_int(-code);
}

void bi_gc_getstate() {
  GcSlot* s = gc_get_slot(gc_board_arg(), gc_channel_arg());
  if (!s) return bi_ret_int(kGcLookupFailed);
  if (!s->crn) return bi_ret_str(u"0");
  int state = 0;
  gc_select_board(*s);
  int code = du_gc_CallState(s->crn, &state);
  gc_trace(code, "dig_CallState(0x%lx,&State=%d)", s->crn, state);
  bi_ret_int(code ? -code : state);
}

void bi_gc_setprogress() {
  GcSlot* s = gc_call_slot(gc_get_slot);
  if (!s) return;
  const int indicator = static_cast<int>(arg_int(2));
  gc_select_board(*s);
  int code = du_gc_CallProgress(s->crn, indicator);
  gc_trace(code, "dig_CallProgress(0x%lx,%d)", s->crn, indicator);
  bi_ret_int(code);
}

// The information buffer as text, cut at its end when it holds no NUL.
void info_text(const std::vector<std::uint8_t>& info) {
  const auto* text = reinterpret_cast<const char*>(info.data());
  bi_ret_utf8(std::string(text, strnlen(text, info.size())));
}

void number_of(bool dnis) {
  GcSlot* s = gc_call_slot(gc_get_slot);
  if (!s) return;
  std::vector<std::uint8_t>& info = trunk_tables().gcInfo;
  // The buffer is shared with the other information builtins, so it is cleared first; otherwise
  // bytes of an earlier, longer answer could remain behind this number.
  std::fill(info.begin(), info.end(), 0);
  gc_select_board(*s);
  auto* out = reinterpret_cast<char*>(info.data());
  int code = dnis ? du_gc_GetDNIS(s->crn, out) : du_gc_GetANI(s->crn, out);
  if (dnis) gc_trace(code, "dig_GetDNIS(0x%lx,&DNIS=%s)", s->crn, code ? "" : out);
  if (code) return bi_ret_str(u"");
  info_text(info);
}
void bi_gc_getani() { number_of(false); }
void bi_gc_getdnis() { number_of(true); }

// The information buffer's first bytes into the script buffer of argument
// 'k': "1", or -5 for a bad buffer number.
void to_script_buffer(int k, const std::vector<std::uint8_t>& info) {
  std::uint8_t* to = buf_address(static_cast<int>(arg_int(k)));
  if (!to) {
    bi_error("012 Bad buffer nr %ld", arg_int(k));
    return bi_ret_int(kBadBuffer);
  }
  // Copies by size and not up to a NUL, so binary data arrives with its zeros: up to 511 bytes,
  // the cleared rest of the buffer included. The script's buffer has to have room for that many.
  std::copy_n(info.begin(), std::min(kToScriptBuffer, info.size()), to);
  bi_ret_str(u"1");
}

void bi_gc_getbill() {
  GcSlot* s = gc_get_slot(gc_board_arg(), gc_channel_arg());
  if (!s) return bi_ret_int(kGcLookupFailed);
  // The answer depends on the flag as it was before this call, and only then does #3 replace it:
  // with billing off, a call that turns it on returns no text, and the next call does.
  if (s->billing) bi_ret_utf8(s->billingText);
  s->billing = arg_int(2) != 0;
}

// GC_getinfo's data: the board's two information areas, the slot's elements
// or the library's call information, into the information buffer. The copy
// never passes the end of the buffer.
bool fill_info(const GcBoard& b, const GcSlot* s, int item, std::vector<std::uint8_t>& info) {
  std::fill(info.begin(), info.end(), 0);
  auto copy = [&](const std::vector<std::uint8_t>& from, std::size_t n) {
    // The smallest of the three sizes wins: 256 requested from a 100-byte source copies 100.
    std::copy_n(from.begin(), std::min({n, from.size(), info.size()}), info.begin());
    return true;
  };
  if (item == kBoardInfo) return copy(b.info, b.info.size());
  if (item == kBoardCallInfo) return copy(b.callInfo, b.callInfo.size());
  // A board query without a slot succeeds here with the cleared buffer, which reads as empty text.
  if (item == kSlotElements) return s ? copy(s->ie, kSlotElementBytes) : true;
  // What follows needs a call reference, so a query for channel 0 ends here with failure.
  if (!s) return false;
  gc_select_board(*s);
  int code = du_gc_GetCallInfo(s->crn, item, info.data());
  gc_trace(code, "dig_GetCallInfo(0x%lx,%d,&Buf=%s)", s->crn, item, code ? "" : reinterpret_cast<char*>(info.data()));
  return code == 0;
}

void bi_gc_getinfo() {
  const long board = gc_board_arg();
  GcSlot* s = nullptr;
  if (gc_channel_arg() != 0) {
    if (!(s = gc_call_slot(gc_get_slot))) return;
  } else if (!gc_get_board(board)) {
    return bi_ret_str(u"");
  }
  if (g_call.argc != 3 && g_call.argc != 4) {
    bi_error("266 Must have 3 or 4 args");
    return bi_ret_int(kGcInfoBadArgs);
  }
  const GcBoard& b = trunk_tables().gc[static_cast<std::size_t>(board)];
  const int item = static_cast<int>(arg_int(2));
  if (item == kCallInfoByte && s && b.type == kDtiGlobalCall) return bi_ret_int(s->callInfo);
  std::vector<std::uint8_t>& info = trunk_tables().gcInfo;
  if (!fill_info(b, s, item, info)) return bi_ret_str(u"");
  // Three arguments return the data as text up to the first NUL; a fourth names a script buffer
  // that takes the raw bytes instead.
  if (g_call.argc == 3) return info_text(info);
  to_script_buffer(3, info);
}

void bi_gc_getbstate() {
  GcSlot* s = gc_get_slot(gc_board_arg(), gc_channel_arg());
  if (!s) return bi_ret_int(kGcLookupFailed);
  int state = 0;
  gc_select_board(*s);
  int code = du_gc_GetBChanState(s->lineDev, &state);
  gc_trace(code, "dig_GetBChanState(0x%lx,State=%d)", s->lineDev, state);
  bi_ret_int(code ? -code : state);
}

// The D channel belongs to the board, so the query runs on the board's handle and no channel
// argument is read.
void bi_gc_getdstate() {
  GcBoard* b = gc_get_board(gc_board_arg());
  if (!b) return bi_ret_int(kGcLookupFailed);
  int state = 0;
  gc_select_board(static_cast<int>(gc_board_arg()));
  int code = du_gc_GetDChanState(b->handle, &state);
  gc_trace(code, "dig_GetDChanState(0x%lx,State=%d)", static_cast<long>(b->handle), state);
  bi_ret_int(code ? -code : state);
}

// The library of the first call-control board answers for the event being handled.
void select_first_board() {
  auto& g = trunk_tables().gc;
  // Starts at 1, so entry 0 is passed over, and takes a board with slots as a call-control board.
  // With none found, nothing is selected.
  for (std::size_t n = 1; n < g.size(); ++n)
    if (!g[n].slots.empty()) return gc_select_board(static_cast<int>(n));
}

// Takes no board or slot, just the item and a buffer number: du_gc_GetSigInfo reads the event
// currently being handled, so this has to run while that event is current.
void bi_gc_getsiginfo() {
  const int item = static_cast<int>(arg_int(0));
  std::vector<std::uint8_t>& info = trunk_tables().gcInfo;
  if (info.empty()) return bi_ret_int(kGcLookupFailed);
  std::fill(info.begin(), info.end(), 0);
  select_first_board();
  int code = du_gc_GetSigInfo(reinterpret_cast<char*>(info.data()), item);
  gc_trace(code, "dig_GetSigInfo(0x%lx,%d)", 0L, item);
  if (code) return bi_ret_int(code);
  to_script_buffer(1, info);
}

void bi_gc_setevtmsk() {
  const int board = static_cast<int>(gc_board_arg());
  // Only the low 16 bits pass, so 0x12345 becomes 0x2345.
  const unsigned long mask = static_cast<unsigned long>(arg_int(1)) & 0xFFFF;
  const int action = static_cast<int>(arg_int(2));
  int code = du_gc_SetEvtMsk(board, mask, action);
  gc_trace(code, "dig_SetEvtMsk(%d,0x%lx,%d)", board, mask, action);
  bi_ret_int(-code);
}

void bi_gc_getnetcrv() {
  GcSlot* s = gc_get_slot(gc_board_arg(), gc_channel_arg());
  if (!s) return bi_ret_int(kGcLookupFailed);
  if (!s->crn) return bi_ret_int(kNoCall);
  int crv = 0;
  gc_select_board(*s);
  // Works for ISDN boards; a GlobalCall board gives kDuGcUnsupported, which the script receives
  // negated.
  int code = du_gc_GetNetCRV(s->crn, &crv);
  gc_trace(code, "dig_GetNetCRV(0x%lx,&NetCRV=%d)", s->crn, crv);
  bi_ret_int(code ? -code : crv);
}

// A file name in #2 starts the trace, an empty one stops it. The stop passes no board on:
// du_gc_StopTrace uses the device kept by the last start, while the board given here only selects
// the library.
void bi_gc_level2log() {
  const int board = static_cast<int>(gc_board_arg());
  const std::string file = bi_arg_ansi_short(1);
  if (gc_board(board)) gc_select_board(board);
  int code = 0;
  if (!file.empty()) {
    code = du_gc_StartTrace(board, file.c_str());
    gc_trace(code, "dig_StartTrace(%d,%s)", board, file.c_str());
  } else {
    code = du_gc_StopTrace();
    gc_trace(code, "dig_StopTrace()");
  }
  bi_ret_int(-code);
}

void bi_gc_getslot() {
  GcSlot* s = gc_get_slot(gc_board_arg(), gc_channel_arg());
  if (!s) return bi_ret_int(kGcLookupFailed);
  std::int32_t slot = -1;
  SC_TSINFO ts{1, &slot};
  gc_select_board(*s);
  int code = du_gc_getxmitslot(s->lineDev, &ts);
  gc_trace(code, "dig_getxmitslot(%u, &SC_TSINFO)", static_cast<unsigned>(s->lineDev));
  bi_ret_int(code ? -code : slot);
}

void bi_gc_listen() {
  GcSlot* s = gc_get_slot(gc_board_arg(), gc_channel_arg());
  if (!s) return bi_ret_int(kGcLookupFailed);
  // A slot number of -1 makes du_gc_listen stop listening instead of connecting.
  std::int32_t slot = static_cast<std::int32_t>(arg_int(2));
  SC_TSINFO ts{1, &slot};
  gc_select_board(*s);
  int code = du_gc_listen(s->lineDev, &ts);
  gc_trace(code, "dig_listen(%u, &SC_TSINFO)", static_cast<unsigned>(s->lineDev));
  bi_ret_int(-code);
}

void bi_gc_unlisten() {
  GcSlot* s = gc_get_slot(gc_board_arg(), gc_channel_arg());
  if (!s) return bi_ret_int(kGcLookupFailed);
  gc_select_board(*s);
  int code = du_gc_unlisten(s->lineDev);
  gc_trace(code, "dig_unlisten(%u)", static_cast<unsigned>(s->lineDev));
  bi_ret_int(-code);
}

}  // namespace

void register_gc_info_builtins() {
  bi_register({{Builtin::GC_attach, bi_gc_attach},
               {Builtin::GC_detach, bi_gc_detach},
               {Builtin::GC_getneth, bi_gc_getneth},
               {Builtin::GC_getvoiceh, bi_gc_getvoiceh},
               {Builtin::GC_getparm, bi_gc_getparm},
               {Builtin::GC_setparm, bi_gc_setparm},
               {Builtin::GC_setcnum, bi_gc_setcnum},
               {Builtin::GC_getstate, bi_gc_getstate},
               {Builtin::GC_setprogress, bi_gc_setprogress},
               {Builtin::GC_getANI, bi_gc_getani},
               {Builtin::GC_getDNIS, bi_gc_getdnis},
               {Builtin::GC_getbill, bi_gc_getbill},
               {Builtin::GC_getinfo, bi_gc_getinfo},
               {Builtin::GC_getBstate, bi_gc_getbstate},
               {Builtin::GC_getDstate, bi_gc_getdstate},
               {Builtin::GC_getsiginfo, bi_gc_getsiginfo},
               {Builtin::GC_setevtmsk, bi_gc_setevtmsk},
               {Builtin::GC_getnetcrv, bi_gc_getnetcrv},
               {Builtin::GC_level2log, bi_gc_level2log},
               {Builtin::GC_getslot, bi_gc_getslot},
               {Builtin::GC_listen, bi_gc_listen},
               {Builtin::GC_unlisten, bi_gc_unlisten}});
}
