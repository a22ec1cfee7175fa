// The MSI station builtins: ringing stations, their hook state and hook
// events, volume, station and board parameters, zip tone, connecting
// stations, and conferences and extended connections of stations and other
// SC bus devices on the board. Stations are the time slots of the digital
// wait tables, so DTI_wait and DTI_trans serve them too.
#include <string>
#include <vector>

#include "board2_builtins.h"
#include "board_builtins.h"
#include "du_digital.h"
#include "du_trace.h"
#include "du_voice.h"
#include "dti_waits.h"

namespace {

// A party type with this bit set names an SC bus party, and the rest of the value says which kind:
// 1 to 3 is a bus device, 256 a slot held in a task variable. So 0x12 is bus device type 2, and
// 0x110 (272) is a slot variable.
constexpr int kBusBit = 0x10, kSlotVariable = 256, kSelectorSlot = MSPN_TS, kMinSlotChars = 4, kRingStop = 138;
constexpr long kBadTask = -8;
constexpr unsigned kMaskBase = 0x000C;

int i(int k) { return static_cast<int>(arg_int(k)); }
unsigned u(int k) { return static_cast<unsigned>(arg_int(k)); }
// The board goes above the low byte and the station into it: board 1, station 3 gives 259.
unsigned packed() { return u(0) * 256 + u(1); }

// On failure the builtin's result is already set, so a caller just returns.
bool board_free() {
  if (dti_check_board_free(arg_int(0))) return true;
  bi_ret_int(kDtiFailed);
  return false;
}

std::u16string decimal(long v) {
  std::string s = std::to_string(v);
  return {s.begin(), s.end()};
}

// A variable of the current task that can take a slot; false after the result.
bool running_task_variable(int var) {
  // The slot is stored as decimal text, so the variable needs room for at least four characters.
  const TaskContext* t = g_cur_task;
  if (!t || t->state != TaskState::Exec) {
    bi_error("999 Bad task number");
    bi_ret_int(kBadTask);
    return false;
  }
  // The index is checked against varCount before varLengths is read; the -1 that stands for an
  // argument not given fails here too.
  if (var >= 0 && var < t->varCount && t->varLengths[var] >= kMinSlotChars) return true;
  bi_error("999 Tslot reference variable must be at least 4 bytes long");
  bi_ret_int(kDtiFailed);
  return false;
}

bool bus_device(int type) { return type >= 1 && type <= 3; }

// Gives the driver's code unnegated; callers negate it for the builtin's result. The slot is
// handed over through a local, which lives only for the call.
int listen_to(int type, int device, long slot) {
  std::int32_t s = static_cast<std::int32_t>(slot);
  SC_TSINFO ts{1, &s};
  int code = du_listen(type, device, &ts);
  sc_api_trace(code, "%slisten(%d, &SC_TSINFO slot=%ld)", type == 1 ? "dl_" : type == 2 ? "ag_" : "dt_", device, slot);
  return code;
}

// A party of a conference: what the board gets, and where its slot goes.
struct Party {
  MS_CDT record{};
  // A busType of 0 marks a plain station, which has nothing to listen to after the set-up.
  int device = 0, busType = 0, variable = -1;
};

// The record of party (device, type, attribute); false after the result.
bool make_party(int device, int type, int attribute, int variable, Party* p) {
  p->device = device;
  p->variable = variable;
  if (!(type & kBusBit)) {
    p->record = {device, type, attribute};
    return true;
  }
  // A type of just the bus bit leaves 0 here, which falls through to the 501 error, so a bus party
  // that succeeds cannot pass for a plain station.
  p->busType = type & ~kBusBit;
  // For a slot variable the device argument is itself the time slot; for a bus device it is
  // replaced by the device's transmit slot.
  std::int32_t slot = device;
  if (bus_device(p->busType)) {
    if (int code = scb_xmit_slot(device, p->busType, &slot)) {
      bi_error("502 Cannot get SCbus xmit slot");
      bi_ret_int(-code);
      return false;
    }
  } else if (p->busType != kSlotVariable) {
    bi_error("501 Bad/Unsupported SCbus device type");
    bi_ret_int(kDtiFailed);
    return false;
  } else if (!running_task_variable(variable)) {
    return false;
  }
  // The conference is given a bus party by its slot, not by its device number; bi_msi_cleave
  // builds the same kind of record to remove it.
  p->record = {slot, kSelectorSlot, attribute};
  return true;
}

// After the set-up: a bus party hears its conference slot, or gets it in
// its variable; the first failure's code, else 0.
int party_listen(const Party& p) {
  // Reads chan_attr as the slot to hear, so the record must be the one the set-up call was given,
  // after that call has returned.
  if (p.busType == 0) return 0;
  if (bus_device(p.busType)) return listen_to(p.busType, p.device, p.record.chan_attr);
  if (p.busType == kSlotVariable) return task_set_var(g_cur_task->number, p.variable, decimal(p.record.chan_attr).c_str());
  return 1;
}

// The value goes back as it comes, without the negation the other builtins apply to their codes.
void bi_msi_hookstate() { bi_ret_int(du_ms_hookstate(u(0), u(1))); }

void bi_msi_setparm() {
  int value = i(3);
  int code = du_ms_setparm(u(0), u(1), u(2), &value);
  dti_trace(code, "ms_setchparm(%d, %d, %d, %d)", i(0), i(1), i(2), value);
  bi_ret_int(-code);
}

void bi_msi_cadd() {
  int type = i(3);
  // The sixth argument is the number of the variable that receives the slot, so type 0x110 cannot
  // do without it.
  if ((type & kBusBit) && (type & ~kBusBit) == kSlotVariable && g_call.argc < 6) {
    bi_error("999 Not enough parameters (must be 6)");
    return bi_ret_int(kDtiFailed);
  }
  if ((type & kBusBit) && !bus_device(type & ~kBusBit) && (type & ~kBusBit) != kSlotVariable) {
    bi_error("501 Bad SCbus device type");
    return bi_ret_int(kDtiFailed);
  }
  Party p;
  // make_party has set the result when it fails.
  if (!make_party(i(2), type, i(4), i(5), &p)) return;
  int code = du_ms_addtoconf(u(0), u(1), &p.record);
  dti_trace(code, "ms_addtoconf(%d, %d, &CDT)", i(0), i(1));
  // A station is done once it is added; a bus party must still be connected to the slot the call
  // left in its record.
  if (code || p.busType == 0) return bi_ret_int(-code);
  bi_ret_int(-party_listen(p));
}

void bi_msi_cmake() {
  if (!board_free()) return;
  int argc = g_call.argc;
  // Argument 0 is the board, 1 to 3 the first party and 4 the conference attributes. Arguments 5
  // to 7 describe a second party, and 8 and 9 are the slot variables of the first and second
  // party. Five arguments therefore make a conference of one party, eight or more one of two.
  if (argc != 5 && (argc < 8 || argc > 10)) {
    bi_error("266 Must have 5 or 8-10 args");
    return bi_ret_int(kDtiFailed);
  }
  std::vector<Party> parties(argc == 5 ? 1 : 2);
  if (!make_party(i(1), i(2), i(3), argc > 8 ? i(8) : -1, &parties[0])) return;
  if (parties.size() == 2 && !make_party(i(5), i(6), i(7), argc > 9 ? i(9) : -1, &parties[1])) return;
  MS_CDT records[2];
  // The driver takes the records as one plain array, so they are copied out of the parties.
  for (std::size_t n = 0; n < parties.size(); ++n) records[n] = parties[n].record;
  int conf = 0;
  int code = du_lrms_estconf(u(0), records, static_cast<int>(parties.size()), i(4), &conf);
  dti_trace(code, "ms_estconf(%d, &CDT, %d, 0x%04x)", i(0), static_cast<int>(parties.size()), u(4));
  if (code) return bi_ret_int(-code);
  for (std::size_t n = 0; n < parties.size(); ++n) {
    // The record is copied back first, because party_listen takes the slot from the party and not
    // from the array. The first failure becomes the result in place of the conference number.
    parties[n].record = records[n];
    if (int r = party_listen(parties[n])) return bi_ret_int(-r);
  }
  bi_ret_int(conf);
}

void bi_msi_caddmon() {
  long slot = 0;
  int code = du_ms_monconf(i(0), i(1), &slot);
  dti_trace(code, "ms_monconf(%d, %d, &Lslot)", i(0), i(1));
  // The monitor's slot goes into the task variable named by argument 2; the result tells only
  // whether both steps worked.
  bi_ret_int(code ? -code : -task_set_var(g_cur_task->number, i(2), decimal(slot).c_str()));
}

void bi_msi_cdelmon() {
  int code = du_ms_unmonconf(u(0), u(1));
  dti_trace(code, "ms_unmonconf(%d, %d)", i(0), i(1));
  bi_ret_int(-code);
}

void bi_msi_chgxattr() {
  MS_CDT record{i(2), i(3), i(4)};
  int code = du_ms_chgextder(u(0), u(1), &record);
  dti_trace(code, "ms_chgxtder(%d, %d, &CDT)", i(0), i(1));
  bi_ret_int(-code);
}

void bi_msi_cmakex() {
  int extender = i(4);
  if (extender != 0 && extender != kSelectorSlot) {
    bi_error("999 Invalid extender type");
    return bi_ret_int(kDtiFailed);
  }
  // With extender type 0 the six arguments are enough; with a time slot as extender a seventh
  // names the variable for the slot.
  int needed = extender == 0 ? 6 : 7;
  if (g_call.argc != needed) {
    bi_error("999 Must have %d args", needed);
    return bi_ret_int(kDtiFailed);
  }
  if (!board_free()) return;
  // Checked before the connection is made, so a bad variable number ends the call with nothing set
  // up.
  if (extender == kSelectorSlot && !running_task_variable(i(6))) return;
  // The first record is the station, the second the extender, whose chan_attr is read after the
  // call.
  MS_CDT record[2] = {{i(1), 0, i(2)}, {i(3), i(4), i(5)}};
  int connection = 0;
  int code = du_lrms_estxtdcon(u(0), record, &connection);
  dti_trace(code, "ms_estxtdcon(%d, &CDT)", i(0));
  if (code) return bi_ret_int(-code);
  if (extender != kSelectorSlot) return bi_ret_int(connection);
  int r = task_set_var(g_cur_task->number, i(6), decimal(record[1].chan_attr).c_str());
  bi_ret_int(r ? -r : connection);
}

void bi_msi_cdel() {
  int code = du_ms_delconf(u(0), u(1));
  dti_trace(code, "ms_delconf(%d, %d)", i(0), i(1));
  bi_ret_int(-code);
}

void bi_msi_cdelx() {
  int code = du_ms_delxtdcon(u(0), u(1));
  dti_trace(code, "ms_delxtdcon(%d, %d)", i(0), i(1));
  bi_ret_int(-code);
}

void bi_msi_zip() {
  // Refuses a station on which a task is waiting, but does not itself wait: the result is given at
  // once.
  if (!dti_check_slot_free(arg_int(0), arg_int(1))) return bi_ret_int(kDtiFailed);
  int code = du_ms_genziptone(u(0), u(1));
  dti_trace(code, "ms_genziptone(%d, %d)", i(0), i(1));
  bi_ret_int(-code);
}

// Undoes bi_msi_cadd. A bus device first has its transmit slot looked up, then stops listening,
// and only then is its slot removed from the conference; a failure in the first two steps leaves
// the conference untouched.
void bi_msi_cleave() {
  int type = i(3), busType = type & ~kBusBit;
  MS_CDT record{i(2), type, 0};
  if (type & kBusBit) {
    std::int32_t slot = i(2);
    if (bus_device(busType)) {
      int code = scb_xmit_slot(i(2), busType, &slot);
      if (code == 0) {
        code = du_unlisten(busType, i(2));
        sc_api_trace(code, "%sunlisten(%d)", busType == 1 ? "dl_" : busType == 2 ? "ag_" : "dt_", i(2));
      }
      if (code) {
        bi_error("502 Cannot get SCbus xmit slot or unlisten");
        return bi_ret_int(-code);
      }
    } else if (busType != kSlotVariable) {
      bi_error("501 Bad SCbus device type");
      return bi_ret_int(kDtiFailed);
    }
    record = {slot, kSelectorSlot, 0};
  }
  int code = du_ms_remfromconf(u(0), u(1), &record);
  dti_trace(code, "ms_remfromconf(%d, %d, &CDT)", i(0), i(1));
  bi_ret_int(-code);
}

void bi_msi_connect() {
  int code = du_enablech(u(0), u(1), u(2));
  dti_trace(code, "enablech(%d, %d, %d)", i(0), i(1), i(2));
  bi_ret_int(-code);
}

void bi_msi_disconnect() {
  int code = du_disablech(u(0), u(1));
  dti_trace(code, "disablech(%d, %d)", i(0), i(1));
  bi_ret_int(-code);
}

void bi_msi_settone() {
  // Only the low byte selects the parameter, so 0x102 counts as 2.
  unsigned type = u(1) & 0xFF;
  if (type < 2 || type > 4) {
    bi_error("Invalid Tone Type parameter %d", static_cast<int>(type));
    return bi_ret_int(kDtiFailed);
  }
  // The layout is fixed: byte 0 is argument 3, byte 1 argument 2, then arguments 4 and 5 as 16-bit
  // values, low byte first; the last two bytes stay zero. A value of 500 (0x01F4) is stored as F4
  // 01.
  std::uint8_t record[8] = {};
  record[0] = static_cast<std::uint8_t>(u(3));
  record[1] = static_cast<std::uint8_t>(u(2));
  auto put16 = [&](int at, unsigned v) {
    record[at] = static_cast<std::uint8_t>(v);
    record[at + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  put16(2, u(4));
  put16(4, u(5));
  int code = du_ms_setbrdparm(u(0), type, record);
  dti_trace(code, "ms_setbrdparm(%d, %d, 0x%lx)", i(0), static_cast<int>(type), reinterpret_cast<unsigned long>(record));
  bi_ret_int(-code);
}

void bi_msi_ring() {
  if (g_call.argc != 3 && g_call.argc != 4) {
    bi_error("266 Must have 3 or 4 arguments");
    return bi_ret_int(kDtiFailed);
  }
  DtiSlotEntry* s = dti_check_slot_free(arg_int(0), arg_int(1));
  if (!s) return bi_ret_int(kDtiFailed);
  unsigned cadence = g_call.argc == 4 ? u(3) : 0;
  // Only the low 16 bits decide: a cadence of 0, or none given, takes the plain ring.
  int code = (cadence & 0xFFFF) ? du_ms_genringex(packed(), u(2), cadence) : du_ms_genring(packed(), u(2));
  dti_trace(code, "ms_genring(%d, %d)", static_cast<int>(packed()), i(2));
  if (code) return bi_ret_int(-code);
  // No result is set on success. The task leaves the run list, and the station's end-of-ring event
  // resumes it with "0".
  dti_wait_slot(*s);
}

void bi_msi_watch() {
  // All 16 event bits are cleared first, so the new mask replaces the old one instead of adding to
  // it.
  int code = du_ms_clrevtmsk(i(0), i(1), 0xFFFF);
  dti_trace(code, "ms_clrevtmsk(%d, %d, %04x)", i(0), i(1), 0xFFFFu);
  if (code) return bi_ret_int(-code);
  // The three characters add the masks of the transitions w, A and a in the letter table; other
  // characters are ignored. "+-" gives 0x000C | 0x0011 | 0x0110 = 0x011D.
  unsigned mask = kMaskBase;
  for (const char16_t* c = arg_text(2); *c; ++c) {
    if (*c == u'&') mask |= 0x1000;
    if (*c == u'+') mask |= 0x0011;
    if (*c == u'-') mask |= 0x0110;
  }
  code = du_ms_setevtmsk(i(0), i(1), mask);
  dti_trace(code, "ms_setevtmsk(%d, %d, %04x)", i(0), i(1), mask);
  bi_ret_int(-code);
}

void bi_msi_adjvol() {
  int code = du_ms_setvol(packed(), i(2), i(3));
  dti_trace(code, "ms_setvol(%d, %d, %d)", static_cast<int>(packed()), i(2), i(3));
  bi_ret_int(-code);
}

// Touches no wait entry: a task waiting in bi_msi_ring stays there until an event of the station
// resumes it.
void bi_msi_abort() {
  int code = du_ms_stopmt(packed(), kRingStop);
  dti_trace(code, "ms_stopmt(%d, MTF_RING)", static_cast<int>(packed()));
  bi_ret_int(-code);
}

}  // namespace

void register_msi_builtins() {
  bi_register({{Builtin::MSI_hookstate, bi_msi_hookstate}, {Builtin::MSI_setparm, bi_msi_setparm},
               {Builtin::MSI_cadd, bi_msi_cadd},           {Builtin::MSI_cmake, bi_msi_cmake},
               {Builtin::MSI_caddmon, bi_msi_caddmon},     {Builtin::MSI_cdelmon, bi_msi_cdelmon},
               {Builtin::MSI_chgxattr, bi_msi_chgxattr},   {Builtin::MSI_cmakex, bi_msi_cmakex},
               {Builtin::MSI_cdel, bi_msi_cdel},           {Builtin::MSI_cdelx, bi_msi_cdelx},
               {Builtin::MSI_zip, bi_msi_zip},             {Builtin::MSI_cleave, bi_msi_cleave},
               {Builtin::MSI_connect, bi_msi_connect},     {Builtin::MSI_disconnect, bi_msi_disconnect},
               {Builtin::MSI_settone, bi_msi_settone},     {Builtin::MSI_ring, bi_msi_ring},
               {Builtin::MSI_watch, bi_msi_watch},         {Builtin::MSI_adjvol, bi_msi_adjvol},
               {Builtin::MSI_abort, bi_msi_abort}});
}
