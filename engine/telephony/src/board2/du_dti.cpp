/*
 * Runs the operations on T1/E1 boards and their time slots. Board and slot numbers pass through
 * duGetDtiBrdPtr or duGetDtiSlotPtr to a library handle, the library is called with it, and a
 * nonzero result goes through dti_error to become an R4 number before the trace. The shared state
 * is the digital part of board_tables(), where the handle -1 marks a device that is not open.
 * du_chgglobal can replace the slot handles there, so look a handle up again for each operation
 * rather than keeping a copy.
 */
#include <cstdio>
#include <string>

#include "du_digital.h"
#include "du_trace.h"
#include "du_xlat.h"
#include "engine/builtins.h"
#include "engine/log.h"
#include "vendor/t1e1.h"

namespace {

constexpr int kEventClassSignal = 2, kEventClassBoard = 1, kAddMask = 1, kRemoveMask = 2, kParamEventMask = 132;

// Reads the last error of 'handle', so it must run before another library call on that handle can
// replace the code. Code 11 is also logged, through 'sysText', which has to hold one %d.
int dti_error(int handle, const char* sysText = "System error %d\n") {
  long code = ATDV_LASTERR(handle);
  if (code == kDuDtiSystem) log_printf(sysText, static_cast<int>(code));
  return udXlatDtiErr(static_cast<int>(code));
}

// 'call' gets the slot's handle; a missing slot gives 167.
template <class Call>
int on_slot(unsigned board, unsigned slot, Call call) {
  // The lookup is null for a missing board too, so slot operations answer 167 and not 168 when the
  // board number is wrong.
  int* h = duGetDtiSlotPtr(static_cast<int>(board), static_cast<int>(slot));
  if (!h) return kDuNoSlot;
  return call(*h) != 0 ? dti_error(*h) : 0;
}

// The caller picks the error for a missing board through 'missing'; the two alarm operations pass
// 167.
template <class Call>
int on_board(unsigned board, int missing, Call call) {
  DtiBoard* b = duGetDtiBrdPtr(static_cast<int>(board));
  if (!b) return missing;
  return call(b->handle) != 0 ? dti_error(b->handle) : 0;
}

// The R4 mask is translated once, before the slot lookup, and the library gets its low 16 bits.
// 'action' is kAddMask or kRemoveMask, so the mask bits not named keep their setting.
int set_mask(unsigned board, unsigned slot, unsigned mask, int action) {
  unsigned bits = duXlatDtiSigEvtMask(mask);
  return on_slot(board, slot, [&](int h) {
    return dt_setevtmsk(h, kEventClassSignal, static_cast<unsigned short>(bits), action);
  });
}

// Takes the bits in the library's layout: a caller that holds R4 bits has to translate them first,
// as du_setclrsb does.
int set_signal(unsigned board, unsigned slot, unsigned bits, int action) {
  return on_slot(board, slot, [&](int h) { return dt_settssig(h, static_cast<unsigned short>(bits), action); });
}

// Every slot closes and reopens around the board parameter: their handles change.
int reopen_around_setparm(DtiBoard& b, unsigned parameter, unsigned value) {
  // All slots are closed before the parameter is set. The -1 keeps the slot lookup from handing
  // out a closed handle if the reopening below fails.
  for (int& h : b.slots) {
    if (h != -1) dt_close(h);
    h = -1;
  }
  unsigned long v = value;
  // The error is read here, ahead of the reopening, and the slots are reopened even when the
  // parameter was refused.
  int r = dt_setparm(b.handle, parameter, &v) != 0 ? dti_error(b.handle, "dt_setparm() System error %d\n") : 0;
  for (std::size_t t = 0; t < b.slots.size(); ++t) {
    char name[64];
    // Slot names count from 1 while the vector counts from 0: on a board named dtiB1, index 2
    // opens as dtiB1T3.
    std::snprintf(name, sizeof name, "%sT%d", b.name.c_str(), static_cast<int>(t) + 1);
    b.slots[t] = dt_open(name, 0);
    // A slot that does not reopen is logged and stays -1, so later operations on it give 167. The
    // result still tells how dt_setparm went.
    if (b.slots[t] == -1) log_printf("chgglobal():  dt_topen(%s) System error=%d\n", name, kDuDtiSystem);
  }
  return r;
}

}  // namespace

// Boards are numbered from 1, so board 1 is index 0. Zero, negative and too large numbers give
// null, and so does a board that is in the table but not open.
DtiBoard* duGetDtiBrdPtr(int board) {
  auto& d = board_tables().digital;
  if (board < 1 || board > static_cast<int>(d.size())) return nullptr;
  DtiBoard& b = d[static_cast<std::size_t>(board - 1)];
  return b.handle == -1 ? nullptr : &b;
}

// The pointer leads into the board's own slot vector, so it shows the new handle after a
// reopening. It must not outlive a change of the vector's size.
int* duGetDtiSlotPtr(int board, int slot) {
  DtiBoard* b = duGetDtiBrdPtr(board);
  if (!b || slot < 1 || slot > static_cast<int>(b->slots.size())) return nullptr;
  int& h = b->slots[static_cast<std::size_t>(slot - 1)];
  return h == -1 ? nullptr : &h;
}

// Routing needs a board of type kDtiRouted; an open board of another type gets the same 168 as a
// missing one.
int du_dm_route(unsigned board, int a, int b, int c) {
  DtiBoard* d = duGetDtiBrdPtr(static_cast<int>(board));
  int r = !d || d->type != kDtiRouted ? kDuNoBoard : (dt_route(d->handle, a, b, c) != 0 ? dti_error(d->handle) : 0);
  du_trace(r, "dm_route(%u, %d, %d, %d)", board, a, b, c);
  return r;
}

int du_chgglobal(unsigned board, unsigned parameter, unsigned value) {
  DtiBoard* b = duGetDtiBrdPtr(static_cast<int>(board));
  int r = kDuNoBoard;
  // Parameter 132 is the board's event mask and leaves the slots open. The other parameters go
  // through reopen_around_setparm, which interrupts whatever uses the board's slots.
  if (b && parameter == kParamEventMask) {
    long subs = ATDV_SUBDEVS(b->handle);
    // A negative subdevice count is returned as it is, without translation, and the mask is then
    // not set.
    r = subs < 0 ? static_cast<int>(subs)
                 : (dt_setevtmsk(b->handle, kEventClassBoard, static_cast<unsigned short>(value), 0) != 0
                        ? dti_error(b->handle)
                        : 0);
  } else if (b) {
    r = reopen_around_setparm(*b, parameter, value);
  }
  du_trace(r, "chgglobal(%u, %u, %u)", board, parameter, value);
  return r;
}

int du_chgidle(unsigned board, unsigned slot, unsigned state) {
  // State 1 turns idle on; 0, 2 or another value turns it off.
  int r = on_slot(board, slot, [&](int h) { return dt_setidle(h, state == 1); });
  du_trace(r, "chgidle(%u, %u, %u)", board, slot, state);
  return r;
}

int du_clrmsgmsk(unsigned board, unsigned slot, unsigned mask) {
  int r = set_mask(board, slot, mask, kRemoveMask);
  du_trace(r, "clrmsgmsk(%u, %u, %x)", board, slot, mask);
  return r;
}

int du_setmsgmsk(unsigned board, unsigned slot, unsigned mask) {
  int r = set_mask(board, slot, mask, kAddMask);
  du_trace(r, "setmsgmsk(%u, %u, %x)", board, slot, mask);
  return r;
}

int du_clrsignal(unsigned board, unsigned slot, unsigned bits) {
  int r = set_signal(board, slot, bits, kRemoveMask);
  du_trace(r, "clrsignal(%u, %u, %u)", board, slot, bits);
  return r;
}

int du_setsignal(unsigned board, unsigned slot, unsigned bits) {
  int r = set_signal(board, slot, bits, kAddMask);
  du_trace(r, "setsignal(%u,%u,%u)", board, slot, bits);
  return r;
}

// Makes the slot's four signalling bits equal to 'bits' in two steps, setting the ones and then
// clearing the rest. If the translated bits are 0x5, the first call sets 0x5 and the second clears
// ~0x5 & 0xF = 0xA. When the first call fails the second is skipped.
int du_setclrsb(unsigned board, unsigned slot, unsigned bits) {
  unsigned on = duXlatDtiSigBits(bits);
  int r = set_signal(board, slot, on, kAddMask);
  if (r == 0) r = set_signal(board, slot, ~on & 0xF, kRemoveMask);
  du_trace(r, "setclrsb(%u, %u, %u)", board, slot, bits);
  return r;
}

int du_dtmtask(unsigned board, unsigned slot, unsigned function) {
  int r = on_slot(board, slot, [&](int h) { return dt_mtfcn(h, static_cast<unsigned char>(function), 0); });
  du_trace(r, "dtmtask(%u, %u, %u)", board, slot, function);
  return r;
}

int du_getbdsg(unsigned board, std::uint8_t* out) {
  DtiBoard* b = duGetDtiBrdPtr(static_cast<int>(board));
  int r = b ? 0 : kDuNoBoard;
  // The test of 'b' in the loop condition keeps a missing board out of the loop. 'out' needs room
  // for one byte per slot of the board; after a failure the bytes before the failing slot are
  // already written.
  for (std::size_t t = 0; b && t < b->slots.size(); ++t) {
    int bits = ATDT_TSSGBIT(b->slots[t]);
    if (bits == -1) {
      r = dti_error(b->handle);
      break;
    }
    out[t] = static_cast<std::uint8_t>(udXlatDtiSigBits(static_cast<unsigned>(bits)));
  }
  du_trace(r, "getbdsg(%u, %lx)", board, reinterpret_cast<unsigned long>(out));
  return r;
}

int du_setalrm(unsigned board, unsigned mode) {
  // A missing board answers 167 here, unlike du_chgglobal and du_getbdsg, which give 168.
  int r = on_board(board, kDuNoSlot, [&](int h) { return dt_setalrm(h, mode); });
  du_trace(r, "setalrm(%u, %u)", board, mode);
  return r;
}

int du_xmitalrm(unsigned board, unsigned alarm, unsigned on) {
  int r = on_board(board, kDuNoSlot, [&](int h) { return dt_xmitalrm(h, static_cast<unsigned char>(alarm), on); });
  du_trace(r, "xmitalrm(%u, %hx, %u)", board, static_cast<unsigned short>(alarm), on);
  return r;
}

int du_testtone(unsigned board, unsigned slot, unsigned on) {
  int r = on_slot(board, slot, [&](int h) { return dt_xmittone(h, on); });
  du_trace(r, "testtone(%u, %u, %u)", board, slot, on);
  return r;
}

int du_xmittype(unsigned board, unsigned slot, unsigned source) {
  int r = on_slot(board, slot, [&](int h) { return dt_setsigmod(h, source); });
  du_trace(r, "xmittype(%u, %u, %u)", board, slot, source);
  return r;
}

int du_xmitwink(unsigned board, unsigned slot) {
  int r = on_slot(board, slot, [&](int h) { return dt_xmitwink(h, 0); });
  du_trace(r, "xmitwink(%u, %u)", board, slot);
  return r;
}

int du_dt_dial(unsigned board, unsigned slot, const char16_t* digits) {
  // The digits are converted into a local string because dt_dial wants a writable narrow buffer;
  // the trace shows the converted text.
  std::string ansi;
  wide_to_ansi(ansi, digits, 127);
  int r = on_slot(board, slot, [&](int h) { return dt_dial(h, ansi.data(), 0); });
  du_trace(r, "du_dt_dial(%u, %u, %s)", board, slot, ansi.c_str());
  return r;
}

int du_dti_board_count() { return static_cast<int>(board_tables().digital.size()); }

// Reads the table directly, so a board that failed to open still reports its slots, where
// du_dti_board_slot_count gives 0. With no boards at all the answer is -37, and a number outside
// the range is logged and gives -12.
int du_dti_board_slots(int board) {
  int count = du_dti_board_count();
  if (count == 0) return -37;
  if (board < 1 || board > count) {
    log_printf("Board %d out of range (1-%d)\n", board, count);
    return -12;
  }
  return static_cast<int>(board_tables().digital[static_cast<std::size_t>(board - 1)].slots.size());
}

// The error comes back negated, as -168, to keep it apart from the board types.
int du_dti_board_type(int board) {
  const DtiBoard* b = duGetDtiBrdPtr(board);
  return b ? b->type : -kDuNoBoard;
}

int du_dti_board_slot_count(int board) {
  const DtiBoard* b = duGetDtiBrdPtr(board);
  return b ? static_cast<int>(b->slots.size()) : 0;
}

int du_dti_slot_handle(int board, int slot) {
  const int* h = duGetDtiSlotPtr(board, slot);
  return h ? *h : -1;
}

int du_dti_board_handle(int board) {
  const DtiBoard* b = duGetDtiBrdPtr(board);
  return b ? static_cast<std::int16_t>(b->handle) : -1;
}
