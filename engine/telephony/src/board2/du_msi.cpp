/*
 * Runs the operations on MSI boards: station parameters, routing, conferences, extended
 * connections, ringing, volume, event masks and hook state. A call passes msi_board, which admits
 * boards of the MSI type alone, and then works on the board's handle through on_board or on a
 * station's through on_station. Stations are the time slots of the shared digital board table, so
 * the lookups are the ones the T1/E1 operations use. The packed forms are split into board and
 * station first and then take the same path.
 */
#include "du_digital.h"
#include "du_trace.h"
#include "du_xlat.h"
#include "engine/log.h"
#include "vendor/msi.h"
#include "vendor/t1e1.h"

namespace {

constexpr int kEventClass = 2, kAddMask = 1, kRemoveMask = 2, kCadenceParam = 53, kOffHook = 16;
constexpr unsigned kPackedShift = 8, kPackedMask = 0xFF;

// Must run right after the failed call, while the handle still holds that error. Code 11 is logged
// as well as translated.
int msi_error(int handle) {
  long code = ATDV_LASTERR(handle);
  if (code == kDuDtiSystem) log_printf("System error %d\n", static_cast<int>(code));
  return udXlatMsiErr(static_cast<int>(code));
}

// An open digital board of another type counts as missing, so MSI calls do not reach a T1/E1
// board.
DtiBoard* msi_board(unsigned board) {
  DtiBoard* b = duGetDtiBrdPtr(static_cast<int>(board));
  return b && b->type == kDtiMsi ? b : nullptr;
}

// A station of an MSI board: 168 for no such board, 167 for no such station.
template <class Call>
int on_station(unsigned board, unsigned station, Call call) {
  // The board is tested before the slot because the slot lookup alone gives null for both cases
  // and could not tell 168 from 167.
  if (!msi_board(board)) return kDuNoBoard;
  int* h = duGetDtiSlotPtr(static_cast<int>(board), static_cast<int>(station));
  if (!h) return kDuNoSlot;
  return call(*h) != 0 ? msi_error(*h) : 0;
}

// Conference and routing operations use this form: the library call is made on the board's handle,
// and station or conference numbers go along unchecked by the tables.
template <class Call>
int on_board(unsigned board, Call call) {
  DtiBoard* b = msi_board(board);
  if (!b) return kDuNoBoard;
  return call(b->handle) != 0 ? msi_error(b->handle) : 0;
}

// 0x0203 is board 2, station 3. Bits above 15 are dropped.
template <class Call>
int on_packed(unsigned packed, Call call) {
  return on_station((packed >> kPackedShift) & kPackedMask, packed & kPackedMask, call);
}

// The R4 mask is translated first and passed as 16 bits. The action adds or removes the named
// events and leaves the others as they are.
int set_mask(int board, int station, unsigned mask, int action) {
  unsigned bits = duXlatMsiEvtMask(mask);
  return on_station(static_cast<unsigned>(board), static_cast<unsigned>(station), [&](int h) {
    return ms_setevtmsk(h, kEventClass, static_cast<unsigned short>(bits), action);
  });
}

// The ring pattern of cadences 2 to 8; any other cadence rings steadily.
std::uint8_t cadence_pattern(unsigned cadence) {
  static constexpr std::uint8_t kPatterns[] = {0xF0, 0xC0, 0xD8, 0xDB, 0xAA, 0xFB, 0xDF};
  // The table starts at cadence 2, hence the offset: 2 takes the first entry and 8 the seventh.
  return cadence >= 2 && cadence <= 8 ? kPatterns[cadence - 2] : 0xFF;
}

#pragma pack(push, 1)
// The packing puts the pointer at offset 2, right behind the two bytes. Without it the compiler
// would align the pointer and the library would read it from the wrong place.
struct CadenceRecord {
  std::uint8_t id, length;
  std::uint8_t* pattern;
};
#pragma pack(pop)

}  // namespace

int du_ms_setparm(unsigned board, unsigned station, unsigned parameter, void* value) {
  int p = static_cast<int>(parameter);
  // Station 0 stands for the board itself, so the parameter then goes to the board's handle; the
  // library has a separate function for each case.
  int r = station != 0 ? on_station(board, station, [&](int h) { return ms_setstparm(h, p, value); })
                       : on_board(board, [&](int h) { return ms_setbrdparm(h, p, value); });
  // The trace prints what 'value' points to as an unsigned, so a pointer that is not null must
  // lead to at least that many readable bytes, even when the call failed. Null is traced as 0.
  du_trace(r, "ms_set(chbrd)parm(%u, %u, %u, %u)", board, station, parameter,
           value ? *static_cast<unsigned*>(value) : 0u);
  return r;
}

int du_ms_setbrdparm(unsigned board, unsigned parameter, void* value) {
  int r = on_board(board, [&](int h) { return ms_setbrdparm(h, static_cast<int>(parameter), value); });
  du_trace(r, "du_ms_setbrdparm(%u, %u, 0x%lx)", board, parameter, reinterpret_cast<unsigned long>(value));
  return r;
}

int du_enablech(unsigned board, unsigned station, unsigned other) {
  // Routing is a board operation, so the station is not looked up in the slot table and a bad
  // number shows as a library error, not as 167.
  int r = on_board(board, [&](int h) { return dt_route(h, static_cast<int>(other), static_cast<int>(station), 0); });
  du_trace(r, "enablech(%u, %u, %u)", board, station, other);
  return r;
}

int du_disablech(unsigned board, unsigned station) {
  int r = on_board(board, [&](int h) { return dt_route(h, static_cast<int>(station), -1, 0); });
  du_trace(r, "disablech(%u, %u)", board, station);
  return r;
}

// 'count' must match the entries in 'parties'. The library writes the new conference's number
// through 'confId', and the trace shows a fixed text in its place.
int du_lrms_estconf(unsigned board, MS_CDT* parties, int count, int attributes, int* confId) {
  int r = on_board(board, [&](int h) { return ms_estconf(h, parties, count, attributes, confId); });
  du_trace(r, "lrms_estconf(%u, %lx, %d, %d, &ConfID)", board, reinterpret_cast<unsigned long>(parties), count,
           attributes);
  return r;
}

int du_lrms_estxtdcon(unsigned board, MS_CDT* record, int* connection) {
  int r = on_board(board, [&](int h) { return ms_estxtdcon(h, record, connection); });
  du_trace(r, "lrms_estxtdcon(%u, 0x%lx, &ConfID)", board, reinterpret_cast<unsigned long>(record));
  return r;
}

int du_ms_chgextder(unsigned board, unsigned connection, MS_CDT* record) {
  int r = on_board(board, [&](int h) { return ms_chgxtder(h, static_cast<int>(connection), record); });
  du_trace(r, "du_ms_chgextder(%u, %u, 0x%lx)", board, connection, reinterpret_cast<unsigned long>(record));
  return r;
}

int du_ms_addtoconf(unsigned board, unsigned conf, MS_CDT* party) {
  int r = on_board(board, [&](int h) { return ms_addtoconf(h, static_cast<int>(conf), party); });
  du_trace(r, "du_ms_addtoconf(%u, %u, %lx)", board, conf, reinterpret_cast<unsigned long>(party));
  return r;
}

int du_ms_remfromconf(unsigned board, unsigned conf, MS_CDT* party) {
  int r = on_board(board, [&](int h) { return ms_remfromconf(h, static_cast<int>(conf), party); });
  du_trace(r, "du_ms_remfromconf(%u, %u, %lx)", board, conf, reinterpret_cast<unsigned long>(party));
  return r;
}

int du_ms_monconf(int board, int conf, long* slot) {
  int r = on_board(static_cast<unsigned>(board), [&](int h) { return ms_monconf(h, conf, slot); });
  du_trace(r, "du_ms_monconf(%d, %d, 0x%lx)", board, conf, reinterpret_cast<unsigned long>(slot));
  return r;
}

int du_ms_unmonconf(unsigned board, unsigned conf) {
  int r = on_board(board, [&](int h) { return ms_unmonconf(h, static_cast<int>(conf)); });
  du_trace(r, "du_ms_unmonconf(%u, %u)", board, conf);
  return r;
}

int du_ms_delconf(unsigned board, unsigned conf) {
  int r = on_board(board, [&](int h) { return ms_delconf(h, static_cast<int>(conf)); });
  du_trace(r, "du_ms_delconf(%u, %u)", board, conf);
  return r;
}

int du_ms_delxtdcon(unsigned board, unsigned connection) {
  int r = on_board(board, [&](int h) { return ms_delxtdcon(h, static_cast<int>(connection)); });
  du_trace(r, "du_ms_delxtdcon(%u, %u)", board, connection);
  return r;
}

int du_ms_genziptone(unsigned board, unsigned station) {
  int r = on_station(board, station, [](int h) { return ms_genziptone(h); });
  du_trace(r, "du_ms_genziptone(%u, %u)", board, station);
  return r;
}

int du_ms_genring(unsigned packed, unsigned rings) {
  // EV_ASYNC makes the call return once ringing has started; the end comes later as an event. The
  // ring count is passed as 16 bits.
  int r = on_packed(packed, [&](int h) { return ms_genring(h, static_cast<unsigned short>(rings), EV_ASYNC); });
  du_trace(r, "du_ms_genring(%u, %u, %u, EV_ASYNC)", (packed >> kPackedShift) & kPackedMask, packed & kPackedMask,
           rings);
  return r;
}

int du_ms_genringex(unsigned packed, unsigned rings, unsigned cadence) {
  unsigned board = (packed >> kPackedShift) & kPackedMask;
  // A cadence other than 0 has its pattern stored on the board before the ring refers to it.
  // Cadence 3, for instance, stores pattern 0xC0 under id 3. With cadence 0 nothing is stored and
  // the ring call follows at once.
  if (cadence & 0xFFFF) {
    DtiBoard* b = msi_board(board);
    if (!b) return kDuNoBoard;
    // Static, so the address in the record stays valid after the return. The next call with a
    // cadence overwrites it.
    static std::uint8_t pattern;
    pattern = cadence_pattern(cadence & 0xFFFF);
    CadenceRecord record{static_cast<std::uint8_t>(cadence), 8, &pattern};
    if (ms_setbrdparm(b->handle, kCadenceParam, &record) != 0) {
      log_printf("Cannot set ring cadence parameter for ms_genringex\n");
      // Both early returns, 168 and 172, leave without a trace line, and the phone is not rung.
      return kDuCadenceFailed;
    }
  }
  // The station is looked up here for the first time, so a missing one gives 167 after the board
  // already has the new pattern.
  int r = on_packed(packed, [&](int h) {
    return ms_genringex(h, static_cast<unsigned short>(rings), EV_ASYNC, static_cast<unsigned short>(cadence));
  });
  du_trace(r, "du_ms_genringex(%u, %u, %u, EV_ASYNC, %u)", board, packed & kPackedMask, rings, cadence);
  return r;
}

int du_ms_setvol(unsigned packed, int type, int steps) {
  int r = on_packed(packed, [&](int h) { return ms_setvol(h, type, steps); });
  du_trace(r, "du_ms_setvol(%u, %u, %d, %d)", (packed >> kPackedShift) & kPackedMask, packed & kPackedMask, type,
           steps);
  return r;
}

int du_ms_clrevtmsk(int board, int station, unsigned mask) {
  int r = set_mask(board, station, mask, kRemoveMask);
  du_trace(r, "ms_clrevtmsk(%d, %d, %x)", board, station, mask);
  return r;
}

int du_ms_setevtmsk(int board, int station, unsigned mask) {
  int r = set_mask(board, station, mask, kAddMask);
  du_trace(r, "du_ms_setevtmsk(%d, %d, %x)", board, station, mask);
  return r;
}

int du_ms_stopmt(unsigned packed, int function) {
  // The function number goes to the library as given and does not appear in the trace.
  int r = on_packed(packed, [&](int h) { return ms_stopfn(h, function); });
  du_trace(r, "du_ms_stopmt(%u,%u)", (packed >> kPackedShift) & kPackedMask, packed & kPackedMask);
  return r;
}

// Returns the state itself and not an error number; the error reaches the trace alone.
int du_ms_hookstate(unsigned board, unsigned station) {
  int state = -1, bits = -1;
  int r = on_station(board, station, [&](int h) {
    bits = ATMS_TSSGBIT(h);
    // A reading of -1 is passed on as a failure so that msi_error fetches and translates the
    // cause.
    return bits == -1 ? -1 : 0;
  });
  // Exact values are compared: 16 is off hook, 0 is on hook, and another combination such as 17
  // gives -1.
  if (r == 0) state = bits == 0 ? 0 : bits == kOffHook ? 1 : -1;
  du_trace(r, "ms_hookstate(%u, %u)=%d", board, station, state);
  return state;
}
