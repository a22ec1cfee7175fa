/*
 * Carries out the requests on a voice line: hook, dialling, digits, events, parameters, routing,
 * tones, and speed and volume. Each function finds the channel or board by number, makes its
 * library call, turns a failure into an adapter code and traces the outcome before returning it.
 * Operations that finish later are started with EV_ASYNC and marked on the channel only once the
 * library has accepted them. The tone template functions take no line and share a single failure
 * code. The channel's status block is kept between calls: du_setcst writes to it, and du_getcstat
 * refreshes and copies it out.
 */
#include <cstring>

#include "du_call.h"
#include "du_trace.h"
#include "engine/trace.h"

namespace {

constexpr unsigned long kParmRings = 0x28000001;
// The event bits that a DM3 channel accepts; du_setcst cuts the others from the mask.
constexpr unsigned kDm3EventBits = 0xEFA0;
constexpr std::uint16_t kCallpMode = EV_ASYNC | DX_CALLP;

// Widens a short parameter number to the library's full one, which keeps the number in its low
// half: 516 is 0x204 and becomes 0x20000204, 3585 is 0xE01 and becomes 0x21000E01. The upper half
// differs from row to row, hence the table. A number not listed passes unchanged, so full ones can
// be given directly.
unsigned long mapped_parm(unsigned parm) {
  struct Row {
    unsigned from;
    unsigned long to;
  };
  static constexpr Row kRows[] = {{1, 0x28000001},    {516, 0x20000204},  {517, 0x20000205},
                                  {518, 0x20000206},  {519, 0x20000207},  {3585, 0x21000E01},
                                  {3586, 0x21000E02}, {3588, 0x20000E04}, {3589, 0x20000E05}};
  for (const Row& r : kRows)
    if (r.from == parm) return r.to;
  return parm;
}

// The status-block function code of a library channel state.
std::uint8_t csb_state(long state, std::uint8_t kept) {
  switch (state) {
    case 1:
    case 7: return kCsbIdle;
    case 3:
    case 9: return kCsbRecord;
    case 4: return kCsbDial;
    case 5: return kCsbGetDig;
    // This state has no code of its own, so the block goes on showing the function it had.
    case 11: return kept;
    case 12: return kCsbWink;
    case 13: return kCsbCall;
    // Of the range 2 to 10 only 2, 6, 8 and 10 are left at this point and count as playing; states
    // outside it give 242.
    default: return state >= 2 && state <= 10 ? kCsbPlay : 242;
  }
}

// Tone templates have no device: any failure is 39.
int tone_result(int r) { return r == 0 ? 0 : kDuToneError; }
// Mode 256 selects 2; any other value, zero included, selects 4.
unsigned long tone_mode(unsigned mode) { return mode == 256 ? 2 : 4; }

}  // namespace

int du_sethook(unsigned line, int state) {
  // Stands when the state is neither 0 nor 1; the channel is then not touched.
  int r = kDuBadArgument;
  std::uint8_t fn = state == 0 ? kCsbOffhook : kCsbOnhook;
  if (state == 0 || state == 1)
    r = du_voice_call(line, [&](DxChannel& c) {
      int rc = dx_sethook(c.handle, state == 0 ? DX_OFFHOOK : DX_ONHOOK, EV_ASYNC);
      // Marked only after the library took the request, so a refused one leaves the channel's
      // function as it was.
      if (rc == 0) du_mark(c, fn, 6);
      return rc;
    });
  // The trace shows the function code that was chosen, not the state passed in.
  du_trace(r, "sethook(%u, %u)", line, static_cast<unsigned>(fn));
  return r;
}

int du_dial(unsigned line, const char* digits) {
  int r = du_voice_call(line, [&](DxChannel& c) {
    // Without a call analysis block this only sends the digits; du_callp passes the channel's
    // block and DX_CALLP to have the outcome of the call analysed as well.
    int rc = dx_dial(c.handle, digits, nullptr, EV_ASYNC);
    if (rc == 0) du_mark(c, kCsbDial, 14);
    return rc;
  });
  du_trace(r, "dial(%u, %s)", line, digits);
  return r;
}

int du_callp(unsigned line, const char* digits) {
  int r = du_voice_call(line, [&](DxChannel& c) {
    // The analysis runs on after the return, so its parameters are those in the channel, not a
    // local copy.
    int rc = dx_dial(c.handle, digits, &c.cap, kCallpMode);
    if (rc == 0) du_mark(c, kCsbDial, 30);
    return rc;
  });
  du_trace(r, "callp(%u, %s)", line, digits);
  return r;
}

int du_clrdtmf(unsigned line) {
  int r = du_voice_call(line, [](DxChannel& c) { return dx_clrdigbuf(c.handle); });
  du_trace(r, "clrdtmf(%u)", line);
  return r;
}

int du_wink(unsigned line) {
  int r = du_voice_call(line, [](DxChannel& c) {
    int rc = dx_wink(c.handle, EV_ASYNC);
    if (rc == 0) du_mark(c, kCsbWink, 0);
    return rc;
  });
  du_trace(r, "wink(%u)", line);
  return r;
}

int du_setcst(unsigned line, unsigned mask, unsigned rings) {
  DxChannel* c = duGetDxChanPtr(static_cast<int>(line));
  int r = kDuNoChannel;
  if (c) {
    unsigned dm = duXlatDxCst(mask);
    if (c->dm3) {
      // A translated mask of 0x10A1 keeps 0xA0 on a DM3 channel; the loss is only logged, and the
      // call goes on with what is left.
      unsigned cut = dm & kDm3EventBits;
      if (cut != dm && trace_layer_on())
        log_printf("Setcst evtmask 0x%x restricted to 0x%x due to DM3 limitations\n", dm, cut);
      dm = cut;
    }
    long ringCount = static_cast<long>(rings);
    // With nothing left to set on a DM3 channel the request succeeds without a library call, and
    // the status block stays unchanged. The ring count further down is skipped for DM3 altogether.
    if (c->dm3 && dm == 0)
      r = 0;
    else if (dx_setevtmsk(c->handle, dm) != 0)
      r = du_voice_error(c->handle, "System error %d setting event mask\n");
    else if (!c->dm3 && dx_setparm(c->handle, kParmRings, &ringCount) != 0)
      r = du_voice_error(c->handle, "System error %d setting rings\n");
    else {
      r = 0;
      // Reached only when the library calls have succeeded. The block keeps the mask as the caller
      // gave it, before translation and cutting, low byte first: 0x0123 is stored as 0x23 and
      // 0x01.
      c->csb[2] = kCsbUpdate;
      c->csb[0] = static_cast<std::uint8_t>(mask);
      c->csb[1] = static_cast<std::uint8_t>(mask >> 8);
    }
  }
  du_trace(r, "setcst(%u, %u, %u)", line, mask, rings);
  return r;
}

int du_setdmask(unsigned line, unsigned mask, unsigned flags) {
  int r = du_voice_call(line, [&](DxChannel& c) {
    int rc = dx_setdigtyp(c.handle, static_cast<std::uint16_t>(duXlatMfDgtMask(mask)));
    return (flags & 1) ? dx_clrdigbuf(c.handle) : rc;
  });
  du_trace(r, "setdmask(%u, %u, %u)", line, mask, flags);
  return r;
}

int du_setiparm(unsigned line, unsigned parm, unsigned value) {
  unsigned long id = mapped_parm(parm);
  // The library takes the value by address, so it needs a variable of the full long width.
  long v = static_cast<long>(value);
  int r = id == static_cast<unsigned long>(-1)
              ? kDuBadParameter
              : du_voice_call(line, [&](DxChannel& c) { return dx_setparm(c.handle, id, &v); });
  du_trace(r, "setiparm(%u, %u, %u)", line, parm, value);
  return r;
}

int du_getcstat(unsigned line, std::uint8_t* out) {
  DxChannel* c = duGetDxChanPtr(static_cast<int>(line));
  int r = kDuNoChannel;
  if (c) {
    // Works on the channel's own block, so bytes not refreshed here, such as the event mask left
    // by du_setcst, go out with their last values.
    std::uint8_t* b = c->csb.data();
    b[11] = static_cast<std::uint8_t>(ATDX_BUFDIGS(c->handle));
    b[14] = c->dm3 ? 0 : static_cast<std::uint8_t>(ATDX_LINEST(c->handle));
    // The old code is passed in because one library state keeps it, so this byte must not be
    // cleared first.
    b[2] = csb_state(ATDX_STATE(c->handle), b[2]);
    b[3] = 0;
    long err = ATDV_LASTERR(c->handle);
    b[12] = static_cast<std::uint8_t>(err);
    b[13] = static_cast<std::uint8_t>(err >> 8);
    // The count is stored as two 16-bit words, the high word first but each with its low byte
    // first: 0x00012345 goes out as 01 00 45 23 in bytes 7 to 10.
    auto count = static_cast<std::uint32_t>(ATDX_TRCOUNT(c->handle));
    b[7] = static_cast<std::uint8_t>(count >> 16);
    b[8] = static_cast<std::uint8_t>(count >> 24);
    b[9] = static_cast<std::uint8_t>(count);
    b[10] = static_cast<std::uint8_t>(count >> 8);
    // The caller's buffer must have room for kCsbBytes. Without a channel it is left untouched.
    std::memcpy(out, b, kCsbBytes);
    r = 0;
  }
  du_trace(r, "getcstat(%u, %lx)", line, reinterpret_cast<unsigned long>(out));
  return r;
}

int du_mf_deton(unsigned line) {
  int r = du_voice_call(line, [](DxChannel& c) { return dx_setdigtyp(c.handle, 8); });
  du_trace(r, "mf_deton(%u)", line);
  return r;
}

// An empty mask turns every digit type off. This, du_mf_deton and du_setdmask write the same
// setting, so the last of them to run decides.
int du_mf_detoff(unsigned line) {
  int r = du_voice_call(line, [](DxChannel& c) { return dx_setdigtyp(c.handle, 0); });
  du_trace(r, "mf_detoff(%u)", line);
  return r;
}

// A line of 0 or less names the board of channel minus the line.
int du_mf_setchprm(int line, unsigned parm, long* value) {
  constexpr unsigned long kMfParm = 0x22000201;
  int r;
  if (line > 0) {
    r = du_voice_call(static_cast<unsigned>(line), [&](DxChannel& c) { return dx_setparm(c.handle, kMfParm, value); });
  } else {
    // A line of -5 selects the board that holds channel 5, and the parameter is then set on the
    // board's device instead of on one channel.
    const DxBoard* b = duGetDxBrdPtr(-line);
    r = !b ? kDuBadArgument : dx_setparm(b->handle, kMfParm, value) != 0 ? du_voice_error(b->handle) : 0;
  }
  du_trace(r, "mf_setchprm(%d, %u, %lx)", line, parm, reinterpret_cast<unsigned long>(value));
  return r;
}

int du_sb_route(unsigned line, int mode) {
  const DxBoard* b = duGetDxBrdPtr(static_cast<int>(line));
  int n = duGetDxChanNum(static_cast<int>(line));
  // Routing is asked of the board's device with the channel's number on that board, so both
  // lookups have to succeed before the call is made.
  int r = !b || n < 0 ? kDuNoChannel : dx_route(b->handle, n, mode) != 0 ? du_voice_error(b->handle) : 0;
  du_trace(r, "sb_route(%u, %d)", line, mode);
  return r;
}

int du_sb_rtrcvxmt(unsigned line, int rx, int tx) {
  const DxBoard* b = duGetDxBrdPtr(static_cast<int>(line));
  int n = duGetDxChanNum(static_cast<int>(line));
  int r = !b || n < 0 ? kDuNoChannel : dx_routerxtx(b->handle, n, rx, tx) != 0 ? du_voice_error(b->handle) : 0;
  du_trace(r, "sb_rtrcvxmt(%u, %d, %d)", line, rx, tx);
  return r;
}

// Gives fixed numbers without asking the library and cannot fail. Both addresses must be valid, as
// they are written without a check.
int du_getver(unsigned long* version, unsigned long* field) {
  *version = 4;
  *field = 0;
  du_trace(0, "getver(%lx, %lx)", reinterpret_cast<unsigned long>(version), reinterpret_cast<unsigned long>(field));
  return 0;
}

// Adds the tone template built last, so a du_dl_bld call has to come first, with no other template
// built in between.
int du_dl_addtone(unsigned line, unsigned digit, unsigned typed) {
  int r =
      du_voice_call(line, [&](DxChannel& c) { return dx_addtone(c.handle, static_cast<int>(digit), typed ? 5 : 0); });
  du_trace(r, "dl_addtone(%u, %hx, %hx)", line, static_cast<unsigned short>(digit), static_cast<unsigned short>(typed));
  return r;
}

int du_dl_deltones(unsigned line) {
  int r = du_voice_call(line, [](DxChannel& c) { return dx_deltones(c.handle); });
  du_trace(r, "dl_deltones(%u)", line);
  return r;
}

int du_dl_distone(unsigned line, unsigned tone, unsigned mask) {
  int r = du_voice_call(
      line, [&](DxChannel& c) { return dx_distone(c.handle, static_cast<int>(tone), static_cast<int>(mask)); });
  du_trace(r, "dl_distone(%u, %u, %u)", line, tone, mask);
  return r;
}

int du_dl_enbtone(unsigned line, unsigned tone, unsigned mask) {
  int r = du_voice_call(
      line, [&](DxChannel& c) { return dx_enbtone(c.handle, static_cast<int>(tone), static_cast<int>(mask)); });
  du_trace(r, "dl_enbtone(%u, %u, %u)", line, tone, mask);
  return r;
}

int du_dl_initcallp(unsigned line) {
  int r = du_voice_call(line, [](DxChannel& c) {
    // On a DM3 channel the request is skipped and still reported as done, so callers can use one
    // sequence for all boards.
    if (!c.dm3) return dx_initcallp(c.handle);
    if (trace_layer_on()) log_printf("Ignoring dx_initcallp, unsupported on DM3\n");
    return 0;
  });
  du_trace(r, "dl_initcallp(%u)", line);
  return r;
}

// Defines a template in the library and not on a channel, which is why there is no line to look
// up. It detects nothing until du_dl_addtone puts it on a channel.
int du_dl_blddt(unsigned id, unsigned f1, unsigned d1, unsigned f2, unsigned d2, unsigned mode) {
  int r = tone_result(dx_blddt(id, f1, d1, f2, d2, tone_mode(mode)));
  du_trace(r, "dl_blddt(%u, %u, %u, %u, %u, %u)", id, f1, d1, f2, d2, mode);
  return r;
}

int du_dl_bldst(unsigned id, unsigned f1, unsigned d1, unsigned mode) {
  int r = tone_result(dx_bldst(id, f1, d1, tone_mode(mode)));
  du_trace(r, "dl_bldst(%u, %u, %u, %u)", id, f1, d1, mode);
  return r;
}

int du_dl_blddtcad(unsigned id, unsigned f1, unsigned d1, unsigned f2, unsigned d2, unsigned on, unsigned ond,
                   unsigned off, unsigned offd, unsigned rep) {
  int r = tone_result(dx_blddtcad(id, f1, d1, f2, d2, on, ond, off, offd, rep));
  du_trace(r, "dl_blddtcad(%u, %u, %u, %u, %u, %u, %u, %u, %u, %u)", id, f1, d1, f2, d2, on, ond, off, offd, rep);
  return r;
}

int du_dl_bldstcad(unsigned id, unsigned f1, unsigned d1, unsigned on, unsigned ond, unsigned off, unsigned offd,
                   unsigned rep) {
  int r = tone_result(dx_bldstcad(id, f1, d1, on, ond, off, offd, rep));
  du_trace(r, "dl_bldstcad(%u, %u, %u, %u, %u, %u, %u, %u)", id, f1, d1, on, ond, off, offd, rep);
  return r;
}

// This and the next two functions alter the library's call progress tones; a channel takes up the
// change at its next du_dl_initcallp, so they belong before it.
int du_dl_chgdur(unsigned id, unsigned on, unsigned ond, unsigned off, unsigned offd) {
  int r = tone_result(dx_chgdur(static_cast<int>(id), static_cast<int>(on), static_cast<int>(ond),
                                static_cast<int>(off), static_cast<int>(offd)));
  du_trace(r, "dl_chgdur(%u, %u, %u, %u, %u)", id, on, ond, off, offd);
  return r;
}

int du_dl_chgfreq(int id, int f1, int d1, int f2, int d2) {
  int r = tone_result(dx_chgfreq(id, f1, d1, f2, d2));
  du_trace(r, "dl_chgfreq(%d, %d, %d, %d, %d)", id, f1, d1, f2, d2);
  return r;
}

int du_dl_chgrepcnt(int id, int count) {
  int r = tone_result(dx_chgrepcnt(id, count));
  du_trace(r, "dl_chgrepcnt(%d, %d)", id, count);
  return r;
}

int du_dl_adjsv(unsigned line, unsigned table, unsigned action, int size) {
  int r = du_voice_call(line, [&](DxChannel& c) {
    // The size is signed for the caller but travels as 16 bits: a step of -2 is passed as 0xFFFE.
    return dx_adjsv(c.handle, static_cast<std::uint16_t>(table), static_cast<std::uint16_t>(action),
                    static_cast<std::uint16_t>(size));
  });
  du_trace(r, "dl_adjsv(%u, %u, %u, %d)", line, table, action, size);
  return r;
}

int du_dl_getcursv(unsigned line, int* speed, int* volume) {
  // The library wants the volume address before the speed address, the reverse of this function's
  // own order.
  int r = du_voice_call(line, [&](DxChannel& c) { return dx_getcursv(c.handle, volume, speed); });
  du_trace(r, "dl_getcursv(%u, %lx, %lx)", line, reinterpret_cast<unsigned long>(speed),
           reinterpret_cast<unsigned long>(volume));
  return r;
}

int du_dl_clrsvcond(unsigned line) {
  int r = du_voice_call(line, [](DxChannel& c) { return dx_clrsvcond(c.handle); });
  du_trace(r, "dl_clrsvcond(%u)", line);
  return r;
}
