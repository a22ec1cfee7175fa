/*
 * Calls one of two call-control libraries, cc_ for ISDN boards and gc_ for GlobalCall boards,
 * according to a current board type that has to be set before the call. dispatch reads that type,
 * notes the prefix and runs the matching callable; traced or untraced then sets the type back to 0
 * and hands the result on. A selection therefore serves one call, and a second call without a new
 * one falls into the bad-type branch. The time-slot calls go to the dt_ functions instead, on the
 * network device found for the line.
 */
#include "du_gc.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "board_tables.h"
#include "du_call.h"
#include "du_digital.h"
#include "du_trace.h"
#include "engine/log.h"
#include "engine/trace.h"
#include "vendor/srl.h"
#include "vendor/t1e1.h"
#include "platform/text.h"

namespace {

constexpr int kBufferSize1 = 256, kBufferSize2 = 264;
constexpr int kBChannel = 0, kDChannel = 1;
constexpr int kDtiSystemError = 1;

// Tells traced whether its handle is a line device or a call reference, since the two go to
// different trace functions.
enum class Rows { Line, Crn };

// Set by dispatch and read while the trace text is formatted, so a trace belongs after its
// dispatch. Two letters and the NUL fill it.
char g_prefix[3] = "??";
// Kept from du_gc_StartTrace for du_gc_StopTrace, which is given no board; -1 until a start finds
// its board.
int g_traceDevice = -1;
// Outlives du_gc_MakeCall, whose asynchronous library call may still need the block after the
// function has returned. A further call overwrites it.
GC_MAKECALL_BLK g_makeCall{};
// An element block as both libraries take it: the length, then the bytes.
alignas(IE_BLK) std::uint8_t g_elements[sizeof(std::uint16_t) + kDuGcMaxIeBytes + 1];

void set_prefix(const char* p) { std::snprintf(g_prefix, sizeof g_prefix, "%s", p); }

// The current board type's call; -1 with the log line for any other type.
template <class Isdn, class Gc>
int dispatch(Isdn isdn, Gc gc) {
  // Runs one of the two callables, so each may hold calls that its own library alone has. The
  // prefix is set first because the trace that follows prints it.
  switch (du_cc_board_type()) {
    case kCcBoardIsdn: set_prefix("cc"); return isdn();
    case kCcBoardGlobalCall: set_prefix("gc"); return gc();
    default:
      log_printf("Bad board type %d\n", du_cc_board_type());
      set_prefix("??");
      return -1;
  }
}

// Traces the call (its text's first argument is the prefix), clears the
// current board type and gives the result back.
int traced(int result, Rows rows, long handle, const char* fmt, ...) __attribute__((format(printf, 4, 5)));
int traced(int result, Rows rows, long handle, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  // Formatted into a string first and then passed on through a plain string format, so a percent
  // sign inside a number or file name is not read as a format.
  std::string text = plat::PrintfV(fmt, ap);
  va_end(ap);
  if (rows == Rows::Line)
    du_trace_line(result, static_cast<int>(handle), "%s", text.c_str());
  else
    du_trace_crn(result, handle, "%s", text.c_str());
  // Cleared on success and failure alike; the next call has to select its board again.
  du_set_cc_board_type(0);
  return result;
}

// Untraced ends: the board type is cleared all the same.
int untraced(int result) {
  du_set_cc_board_type(0);
  return result;
}

// Fills the one shared buffer, so a block is valid until the next call to this function. Callers
// check the length against kDuGcMaxIeBytes beforehand. With length 0 the bytes are not touched and
// may be null.
IE_BLK* element_block(int length, const std::uint8_t* bytes) {
  auto* block = reinterpret_cast<IE_BLK*>(g_elements);
  block->length = static_cast<std::uint16_t>(length);
  if (length > 0) std::memcpy(block->data, bytes, static_cast<std::size_t>(length));
  return block;
}

// A call the GlobalCall side does not have: logged with its name.
int gc_lacks(const char* name) {
  // 0 lets the caller go on to dispatch, also for an unknown board type, which dispatch then
  // reports. -1 makes the caller skip dispatch, so the prefix for its trace is set here.
  if (du_cc_board_type() != kCcBoardGlobalCall) return 0;
  set_prefix("gc");
  log_printf("%s not supported for GC type\n", name);
  return -1;
}

GC_CALLACK_BLK ack_block(unsigned long type, int second, int third) {
  GC_CALLACK_BLK b{};
  b.type = type;
  b.rfu[0] = second;
  b.rfu[1] = third;
  return b;
}

int voice_handle(int line) {
  DxChannel* c = duGetDxChanPtr(line);
  return c ? c->handle : -1;
}

// The network device of a line device for the time-slot rows: the line
// device itself on an ISDN board, its network handle on a GlobalCall board.
bool network_of(long linedev, int* out, int* failure) {
  // Reads the current board type without clearing it. On false, failure holds the code to return
  // and the caller clears the type.
  switch (du_cc_board_type()) {
    case kCcBoardIsdn: *out = static_cast<int>(linedev); return true;
    case kCcBoardGlobalCall:
      *failure = gc_GetNetworkH(linedev, out);
      return *failure == 0;
    default:
      log_printf("Bad board type %d\n", du_cc_board_type());
      *failure = -1;
      return false;
  }
}

int slot_failure(int handle) {
  long code = ATDV_LASTERR(handle);
  // Code 1 says only that the system failed, so the C runtime's last errno is logged as well,
  // before the code is translated.
  if (code == kDtiSystemError) log_printf("System error %d\n", errno_to_dos(plat::crt::LastErrno()));
  return udXlatDxErr(static_cast<int>(code));
}

template <class Call>
int time_slot_row(long linedev, const char* name, Call call) {
  int net = -1, failure = 0;
  if (!network_of(linedev, &net, &failure)) return untraced(failure);
  // The type has served its purpose once the network device is known, so it is cleared before the
  // call, with no untraced at the end.
  du_set_cc_board_type(0);
  // A nonzero result is replaced by the device's own last error, translated; it is asked of net,
  // the device that the call used.
  int r = call(net) == 0 ? 0 : slot_failure(net);
  du_trace(r, "gc_%s(%d)", name, static_cast<int>(linedev));
  return r;
}

// Either output may be null. Both are written even when no board matches, as 0, and the -1 then
// marks the absence: two boards of 30 slots give 2 and 60 and return 0.
int count_boards(int type, int* boards, int* slots) {
  int n = 0, t = 0;
  for (const DtiBoard& d : board_tables().digital)
    if (d.type == type) ++n, t += static_cast<int>(d.slots.size());
  if (boards) *boards = n;
  if (slots) *slots = t;
  return n ? 0 : -1;
}

// Attaching or detaching the voice channel of a script line: one library
// call on both board types.
int voice_link(int (*fn)(long, int, unsigned long), const char* name, long linedev, int voiceLine) {
  const int voice = voice_handle(voiceLine);
  if (voice == -1) return untraced(kDuGcNoVoice);
  auto call = [&] { return fn(linedev, voice, 0); };
  // The same callable serves both types; dispatch is still needed for the prefix and for refusing
  // an unknown type.
  int r = dispatch(call, call);
  return traced(r, Rows::Line, linedev, "%s_%s(%ld, %x, SYNC)", g_prefix, name, linedev, static_cast<unsigned>(voice));
}

}  // namespace

int du_gc_SetEvtMsk(int board, unsigned long mask, int action) {
  DtiBoard* d = duGetDtiBrdPtr(board);
  if (!d) return kDuGcNoBoard;
  // Taken from the board itself, so callers need no selection first, and whatever type was current
  // is replaced.
  du_set_cc_board_type(d->type);
  const int h = d->handle;
  int r = dispatch([&] { return cc_SetEvtMsk(h, mask, action); }, [&] { return gc_SetEvtMsk(h, mask, action); });
  return traced(r, Rows::Line, h, "%s_SetEvtMsk(%d, %lu, %d)", g_prefix, h, mask, action);
}

int du_gc_ReleaseCall(long crn) {
  int r = dispatch([&] { return cc_ReleaseCall(crn); }, [&] { return gc_ReleaseCall(crn); });
  return traced(r, Rows::Crn, crn, "%s_ReleaseCall(0x%lx, &buf)", g_prefix, crn);
}

int du_gc_Attach(long linedev, int voiceLine) { return voice_link(gc_Attach, "Attach", linedev, voiceLine); }
int du_gc_Detach(long linedev, int voiceLine) { return voice_link(gc_Detach, "Detach", linedev, voiceLine); }

int du_gc_GetNetworkH(long linedev, int* out) {
  auto call = [&] { return gc_GetNetworkH(linedev, out); };
  int r = dispatch(call, call);
  // Reads the output even after a failed call, so the caller has to give it a value beforehand.
  return traced(r, Rows::Line, linedev, "%s_GetNetworkH(%ld, p->%x)", g_prefix, linedev, static_cast<unsigned>(*out));
}

int du_gc_GetVoiceH(long linedev, int* out) {
  auto call = [&] { return gc_GetVoiceH(linedev, out); };
  int r = dispatch(call, call);
  return traced(r, Rows::Line, linedev, "%s_GetVoiceH(%ld, p->%x)", g_prefix, linedev, static_cast<unsigned>(*out));
}

int du_gc_GetParm(long linedev, int parm, long* out) {
  int r = dispatch(
      [&] {
        // The library writes 32 bits, and the caller's long may be wider, so the value passes
        // through a local. It is copied on failure too, as 0 if the library wrote nothing.
        std::int32_t v = 0;
        int rc = cc_GetParm(static_cast<int>(linedev), parm, &v);
        *out = v;
        return rc;
      },
      [&] {
        GC_PARM v{};
        int rc = gc_GetParm(linedev, parm, &v);
        *out = v.intvalue;
        return rc;
      });
  return traced(r, Rows::Line, linedev, "%s_GetParm(%ld, %x, &value)", g_prefix, linedev, static_cast<unsigned>(parm));
}

int du_gc_SetParm(long linedev, int parm, long value) {
  int r = dispatch([&] { return cc_SetParm(static_cast<int>(linedev), parm, value); },
                   [&] {
                     GC_PARM v{};
                     v.intvalue = static_cast<int>(value);
                     return gc_SetParm(linedev, parm, v);
                   });
  return traced(r, Rows::Line, linedev, "%s_SetParm(%ld, %x, %lx)", g_prefix, linedev, static_cast<unsigned>(parm),
                static_cast<unsigned long>(value));
}

int du_gc_SetInfoElem(long linedev, int length, const std::uint8_t* bytes) {
  // Refused before the copy, since a longer block would run past g_elements. A length of exactly
  // kDuGcMaxIeBytes still fits.
  if (length < 0 || length > kDuGcMaxIeBytes) return untraced(-1);
  IE_BLK* block = element_block(length, bytes);
  // GlobalCall takes the same block inside a wrapper of its own; the ISDN call takes the block
  // directly.
  GC_IE_BLK wrapped{nullptr, block};
  int r = dispatch([&] { return cc_SetInfoElem(static_cast<int>(linedev), block); },
                   [&] { return gc_SetInfoElem(linedev, &wrapped); });
  return traced(r, Rows::Line, linedev, "%s_SetInfoElem(%ld, %d, 0x%x)", g_prefix, linedev, length,
                length > 0 ? bytes[0] : 0u);
}

int du_gc_SndMsg(long crn, int type, const std::uint8_t* bytes, int length) {
  if (length < 0 || length > kDuGcMaxIeBytes) return untraced(-1);
  IE_BLK* block = element_block(length, bytes);
  if (du_cc_board_type() == kCcBoardGlobalCall) {
    long linedev = 0;
    // gc_SndMsg wants the line device as well as the call reference, so it is looked up from the
    // crn first; if that fails, no message is sent.
    if (int failed = gc_CRN2LineDev(crn, &linedev)) {
      log_printf("Can't get lindev from crn\n");
      return untraced(failed);
    }
    GC_IE_BLK wrapped{nullptr, block};
    set_prefix("gc");
    int r = gc_SndMsg(linedev, crn, type, &wrapped);
    return traced(r, Rows::Crn, crn, "%s_SndMsg(%ld, %d, 0x%x)", g_prefix, crn, type, length > 0 ? bytes[0] : 0u);
  }
  int r = dispatch([&] { return cc_SndMsg(crn, type, block); }, [] { return -1; });
  return traced(r, Rows::Crn, crn, "%s_SndMsg(%ld, %d, 0x%x)", g_prefix, crn, type, length > 0 ? bytes[0] : 0u);
}

int du_gc_SetChanState(long linedev, int state) {
  // EV_ASYNC here and in the calls below starts the operation and returns; a result of 0 means it
  // was started, and its outcome arrives later as an event.
  int r = dispatch([&] { return cc_SetChanState(static_cast<int>(linedev), state, EV_ASYNC); },
                   [&] { return gc_SetChanState(linedev, state, EV_ASYNC); });
  return traced(r, Rows::Line, linedev, "%s_SetChanState(%ld, %d, 0x%lx)", g_prefix, linedev, state,
                static_cast<unsigned long>(EV_ASYNC));
}

int du_gc_SetCallingNum(long linedev, const char* number) {
  char* n = const_cast<char*>(number);
  int r = dispatch([&] { return cc_SetCallingNum(static_cast<int>(linedev), n); },
                   [&] { return gc_SetCallingNum(linedev, n); });
  return traced(r, Rows::Line, linedev, "%s_SetCallingNum(%ld, %s)", g_prefix, linedev, number);
}

int du_gc_CallState(long crn, int* out) {
  int r = dispatch([&] { return cc_CallState(crn, out); }, [&] { return gc_GetCallState(crn, out); });
  return traced(r, Rows::Crn, crn, "%s_CallState(0x%lx, &buf)", g_prefix, crn);
}

int du_gc_AcceptCall(long crn, int rings) {
  int r = dispatch([&] { return cc_AcceptCall(crn, rings, EV_ASYNC); }, [&] { return gc_AcceptCall(crn, rings, EV_ASYNC); });
  return traced(r, Rows::Crn, crn, "%s_AcceptCall(0x%lx, %d, EV_ASYNC)", g_prefix, crn, rings);
}

int du_gc_AnswerCall(long crn, int rings) {
  int r = dispatch([&] { return cc_AnswerCall(crn, rings, EV_ASYNC); }, [&] { return gc_AnswerCall(crn, rings, EV_ASYNC); });
  return traced(r, Rows::Crn, crn, "%s_AnswerCall(0x%lx, %d, EV_ASYNC)", g_prefix, crn, rings);
}

int du_gc_DropCall(long crn, int cause) {
  int r = dispatch([&] { return cc_DropCall(crn, cause, EV_ASYNC); }, [&] { return gc_DropCall(crn, cause, EV_ASYNC); });
  return traced(r, Rows::Crn, crn, "%s_DropCall(0x%lx, %d, EV_ASYNC)", g_prefix, crn, cause);
}

int du_gc_CallProgress(long crn, int indicator) {
  int r = dispatch([&] { return cc_CallProgress(crn, indicator); }, [&] { return gc_CallProgress(crn, indicator); });
  return traced(r, Rows::Crn, crn, "%s_CallProgress(0x%lx, %d)", g_prefix, crn, indicator);
}

int du_gc_GetANI(long crn, char* out) {
  int r = dispatch([&] { return cc_GetANI(crn, out); }, [&] { return gc_GetANI(crn, out); });
  return traced(r, Rows::Crn, crn, "%s_GetANI(0x%lx, &buf)", g_prefix, crn);
}

int du_gc_GetDNIS(long crn, char* out) {
  int r = dispatch([&] { return cc_GetDNIS(crn, out); }, [&] { return gc_GetDNIS(crn, out); });
  return traced(r, Rows::Crn, crn, "%s_GetDNIS(0x%lx, &buf)", g_prefix, crn);
}

int du_gc_SetBilling(long crn, int rateType, long rate) {
  int r = dispatch([&] { return cc_SetBilling(crn, rateType, &rate, EV_ASYNC); },
                   [&] { return gc_SetBilling(crn, rateType, &rate, EV_ASYNC); });
  return traced(r, Rows::Crn, crn, "%s_SetBilling(0x%lx, %d, &rate, EV_ASYNC)", g_prefix, crn, rateType);
}

int du_gc_GetCallInfo(long crn, int item, void* out) {
  int r = dispatch([&] { return cc_GetCallInfo(crn, item, static_cast<char*>(out)); },
                   [&] { return gc_GetCallInfo(crn, item, out); });
  return traced(r, Rows::Crn, crn, "%s_GetCallInfo(0x%lx, %d, 0x%x)", g_prefix, crn, item, 0u);
}

int du_gc_MakeCall(long linedev, long* crn, const char* number, MAKECALL_BLK* block, int timeout) {
  char* n = const_cast<char*>(number);
  int r = dispatch([&] { return cc_MakeCall(static_cast<int>(linedev), crn, n, block, timeout, EV_ASYNC); },
                   [&] {
                     // The ISDN block travels inside the GlobalCall one. Without a block null is
                     // passed, so the library is not given an empty wrapper.
                     g_makeCall = GC_MAKECALL_BLK{nullptr, block};
                     return gc_MakeCall(linedev, crn, n, block ? &g_makeCall : nullptr, timeout, EV_ASYNC);
                   });
  return traced(r, Rows::Line, linedev, "%s_MakeCall(%ld, &crn, %s, &blk, %d, EV_ASYNC)", g_prefix, linedev, number,
                timeout);
}

// The crn is filled on ISDN alone: GlobalCall gets null in its place, so there the caller's
// variable stays as it was.
int du_gc_WaitCall(long linedev, long* crn, int timeout) {
  int r = dispatch([&] { return cc_WaitCall(static_cast<int>(linedev), crn, nullptr, timeout, EV_ASYNC); },
                   [&] { return gc_WaitCall(linedev, nullptr, nullptr, timeout, EV_ASYNC); });
  return traced(r, Rows::Line, linedev, "%s_WaitCall(%ld, &crn, &blk, %d, EV_ASYNC)", g_prefix, linedev, timeout);
}

int du_gc_StartTrace(int board, const char* file) {
  DtiBoard* d = duGetDtiBrdPtr(board);
  g_traceDevice = d ? static_cast<std::int16_t>(d->handle) : -1;
  char* f = const_cast<char*>(file);
  int r = dispatch([&] { return cc_StartTrace(g_traceDevice, f); }, [&] { return gc_StartTrace(g_traceDevice, f); });
  return traced(r, Rows::Line, g_traceDevice, "%s_StartTrace(%d, %s)", g_prefix, g_traceDevice, file);
}

// The device comes from the last start, but the library from the current board type, so the type
// has to fit the board that was started.
int du_gc_StopTrace() {
  int r = dispatch([&] { return cc_StopTrace(g_traceDevice); }, [&] { return gc_StopTrace(g_traceDevice); });
  return traced(r, Rows::Line, g_traceDevice, "%s_StopTrace(%d)", g_prefix, g_traceDevice);
}

int du_gc_CallAck(long crn, int type, int value) {
  int r = dispatch([&] { return cc_CallAck(crn, type, value); },
                   [&] {
                     // The arguments travel in the block: rfu[0] gets type, rfu[1] gets value,
                     // while the block's own type names the ISDN service.
                     GC_CALLACK_BLK b = ack_block(GCACK_SERVICE_ISDN, type, value);
                     return gc_CallAck(crn, &b, EV_ASYNC);
                   });
  return traced(r, Rows::Crn, crn, "%s_CallAck(0x%lx, %d, %d)", g_prefix, crn, type, value);
}

int du_gc_GetMoreDigits(long crn, int count, int timeout) {
  int r = dispatch([&] { return cc_GetMoreDigits(crn, count, timeout, EV_ASYNC); },
                   [&] {
                     GC_CALLACK_BLK b = ack_block(GCACK_SERVICE_DNIS, 0, 255);
                     return gc_CallAck(crn, &b, EV_ASYNC);
                   });
  return traced(r, Rows::Crn, crn, "%s_GetMoreDigits(0x%lx, %d, %d, EV_ASYNC)", g_prefix, crn, count, timeout);
}

// One GlobalCall query serves both this and du_gc_GetDChanState; the constant chooses which
// channel's state is asked for.
int du_gc_GetBChanState(long linedev, int* out) {
  int r = dispatch([&] { return cc_GetBChanState(static_cast<int>(linedev), out); },
                   [&] { return gc_GetLinedevState(linedev, kBChannel, out); });
  return traced(r, Rows::Line, linedev, "%s_GetBChanState(%ld, %d)", g_prefix, linedev, *out);
}

int du_gc_GetDChanState(long linedev, int* out) {
  int r = dispatch([&] { return cc_GetDChanState(static_cast<int>(linedev), out); },
                   [&] { return gc_GetLinedevState(linedev, kDChannel, out); });
  return traced(r, Rows::Line, linedev, "%s_GetDChanState(%ld, %d)", g_prefix, linedev, *out);
}

int du_gc_Restart(long linedev) {
  int r = dispatch([&] { return cc_Restart(static_cast<int>(linedev), EV_ASYNC); },
                   [&] { return gc_ResetLineDev(linedev, EV_ASYNC); });
  return traced(r, Rows::Line, linedev, "%s_Restart(%ld, EV_ASYNC)", g_prefix, linedev);
}

int du_gc_HoldAck(long crn) {
  int r = gc_lacks("HoldAck");
  // After gc_lacks has refused, r is -1 and dispatch is skipped; the trace still runs and clears
  // the type. The other hold and retrieve functions follow the same steps.
  if (!r) r = dispatch([&] { return cc_HoldAck(crn); }, [] { return -1; });
  return traced(r, Rows::Crn, crn, "%s_HoldAck(0x%lx)", g_prefix, crn);
}

int du_gc_HoldCall(long crn) {
  int r = gc_lacks("HoldCall");
  if (!r) r = dispatch([&] { return cc_HoldCall(crn, EV_ASYNC); }, [] { return -1; });
  return traced(r, Rows::Crn, crn, "%s_HoldCall(0x%lx, EV_ASYNC)", g_prefix, crn);
}

int du_gc_HoldRej(long crn, int cause) {
  int r = gc_lacks("HoldRej");
  if (!r) r = dispatch([&] { return cc_HoldRej(crn, cause); }, [] { return -1; });
  return traced(r, Rows::Crn, crn, "%s_HoldRej(0x%lx, 0x%x)", g_prefix, crn, static_cast<unsigned>(cause));
}

int du_gc_RetrieveCall(long crn) {
  int r = gc_lacks("RetrieveCall");
  if (!r) r = dispatch([&] { return cc_RetrieveCall(crn, EV_ASYNC); }, [] { return -1; });
  return traced(r, Rows::Crn, crn, "%s_RetrieveCall(0x%lx, EV_ASYNC)", g_prefix, crn);
}

int du_gc_RetrieveAck(long crn) {
  int r = gc_lacks("RetrieveAck");
  if (!r) r = dispatch([&] { return cc_RetrieveAck(crn); }, [] { return -1; });
  return traced(r, Rows::Crn, crn, "%s_RetrieveAck(0x%lx)", g_prefix, crn);
}

int du_gc_RetrieveRej(long crn, int cause) {
  int r = gc_lacks("RetrieveRej");
  if (!r) r = dispatch([&] { return cc_RetrieveRej(crn, cause); }, [] { return -1; });
  return traced(r, Rows::Crn, crn, "%s_RetrieveRej(0x%lx, 0x%x)", g_prefix, crn, static_cast<unsigned>(cause));
}

int du_gc_GetNetCRV(long crn, int* out) {
  // Leaves before dispatch, with kDuGcUnsupported instead of -1, so a caller can tell this case
  // from a bad board type.
  if (du_cc_board_type() == kCcBoardGlobalCall) {
    log_printf("gc_GetNetCRV not supported by Global Call\n");
    set_prefix("gc");
    return untraced(kDuGcUnsupported);
  }
  int r = dispatch([&] { return cc_GetNetCRV(crn, out); }, [] { return -1; });
  return traced(r, Rows::Crn, crn, "%s_GetNetCRV(0x%lx, &buf)", g_prefix, crn);
}

int du_gc_GetSigInfo(char* out, int item) {
  // sr_getevtdatap(0) gives the data of the current event, so the call works only while that event
  // is being handled.
  int r = dispatch([&] { return cc_GetSigInfo(out, item, sr_getevtdatap(0)); },
                   [&] {
                     // GlobalCall needs the metaevent of the current event, which also supplies
                     // the line device; if fetching it fails, that code is returned and out stays
                     // untouched.
                     METAEVENT m{};
                     if (int failed = gc_GetMetaEvent(&m)) {
                       log_printf("@F gc_GetMetaEvent: no metaevent for siginfo\n");
                       return failed;
                     }
                     return gc_GetSigInfo(m.linedev, out, item, &m);
                   });
  return untraced(r);
}

namespace {

// The transfers exist on GlobalCall boards only.
template <class Gc>
int transfer(const char* name, Gc gc) {
  // ISDN is turned away here with kDuGcUnsupported, so the first callable given to dispatch below
  // is not reached; dispatch still handles an unknown type.
  if (du_cc_board_type() == kCcBoardIsdn) {
    log_printf("gc_%s not supported by ISDN\n", name);
    set_prefix("cc");
    return untraced(kDuGcUnsupported);
  }
  return untraced(dispatch([] { return -1; }, gc));
}

}  // namespace

int du_gc_SetupTransfer(long crn, long* consultation) {
  return transfer("SetupTransfer", [&] { return gc_SetupTransfer(crn, consultation, EV_ASYNC); });
}

int du_gc_CompleteTransfer(long crn, long consultation) {
  return transfer("CompleteTransfer", [&] { return gc_CompleteTransfer(crn, consultation, EV_ASYNC); });
}

int du_gc_BlindTransfer(long crn, const char* number, int timeout) {
  return transfer("BlindTransfer",
                  [&] { return gc_BlindTransfer(crn, const_cast<char*>(number), nullptr, timeout, EV_ASYNC); });
}

int du_gc_getxmitslot(long linedev, SC_TSINFO* ts) {
  return time_slot_row(linedev, "getxmitslot", [&](int net) { return dt_getxmitslot(net, ts); });
}

int du_gc_listen(long linedev, SC_TSINFO* ts) {
  // Time slot -1 asks for no slot, so the device is disconnected with dt_unlisten instead. The
  // tests before it guard the read of the first element against a null block, a null array and a
  // count of 0.
  if (ts && ts->sc_numts > 0 && ts->sc_tsarrayp && ts->sc_tsarrayp[0] == -1) {
    int net = -1, failure = 0;
    if (!network_of(linedev, &net, &failure)) return untraced(failure);
    if (trace_layer_on())
      log_printf("dt_listen %s to DM3 voice device converted to dt_unlisten\n", ATDV_NAMEP(net));
    return untraced(dt_unlisten(net));
  }
  return time_slot_row(linedev, "listen", [&](int net) { return dt_listen(net, ts); });
}

int du_gc_unlisten(long linedev) {
  return time_slot_row(linedev, "unlisten", [&](int net) { return dt_unlisten(net); });
}

// The two counts differ in the board type alone; -1 means that no board of that type exists.
int du_count_isdn_boards(int* boards, int* slots) { return count_boards(kDtiIsdn, boards, slots); }
int du_count_gc_boards(int* boards, int* slots) { return count_boards(kDtiGlobalCall, boards, slots); }
int du_gc_buffer_size_1() { return kBufferSize1; }
int du_gc_buffer_size_2() { return kBufferSize2; }
