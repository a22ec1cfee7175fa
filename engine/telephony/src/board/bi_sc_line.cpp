// The voice builtins that work the line itself: hook, dialling, wink,
// transitions and waits, status, abort, hang-up, parameters and routing.
#include <algorithm>
#include <iterator>
#include <string>

#include "board_builtins.h"
#include "board_tables.h"
#include "du_trace.h"
#include "du_voice.h"
#include "engine/scheduler.h"
#include "line_checks.h"
#include "r4_lines.h"

namespace {

// Lets scripts operate a line and read its state. Hook, dial and wink start a driver operation and
// end in sc_finish, which returns the negated error or leaves the task waiting on the line. Simple
// reads and flag changes work on the line's record and are done at once. The transition builtins
// share one letter table, which turns a script's string into bits to compare with the record's
// transitionsSeen. A line number has to pass one of the sc_check functions before line_of may use
// it.
constexpr long kLineBadArgs = -12, kBadItem = -9, kNoDrivers = -4, kFirmware = 63;
constexpr int kOffHook = 0, kOnHook = 1;
constexpr std::uint32_t kAborted = 3;
constexpr std::uint16_t kHookTransitions = 0x0030;

// There is no null test: callers pass only a nonzero number that a check function has returned.
R4Line& line_of(unsigned n) { return *r4_lines().line(n); }

// The bit is matched against a line's seen transitions; the code is what sc_waittrans returns when
// that transition has already been seen.
struct Letter {
  char16_t letter;
  std::uint16_t bit;
  std::uint32_t code;
};
// In the order a seen transition is reported.
constexpr Letter kLetters[] = {
    {u'd', 0x0001, 20}, {u'l', 0x0040, 26}, {u'r', 0x0002, 21}, {u's', 0x0008, 23}, {u'n', 0x0004, 22},
    {u'+', 0x0010, 8},  {u'-', 0x0020, 14}, {u'w', 0x0080, 39}, {u'b', 0x0100, 19}, {u'g', 0x0400, 0},
};

// The mask of a transition string; false after the error for an unknown letter.
bool transition_mask(const char16_t* text, std::uint16_t* mask) {
  *mask = 0;
  // Bits are combined whatever the order or repetition of letters: "dl" and "ld" both give 0x0041.
  // An empty string gives 0, which matches no transition, and capitals are unknown letters.
  for (const char16_t* p = text; *p; ++p) {
    const Letter* l =
        std::find_if(std::begin(kLetters), std::end(kLetters), [&](const Letter& x) { return x.letter == *p; });
    if (l == std::end(kLetters)) {
      bi_error("388 Unknown transition '%c'", static_cast<char>(*p));
      bi_ret_int(kLineBadArgs);
      return false;
    }
    *mask |= l->bit;
  }
  return true;
}

void hook(int state) {
  unsigned line = sc_check_play_line(arg_int(0));
  if (!line) return;
  int code = du_sethook(line, state);
  sc_api_trace(code, "sethook(%u, %d)", line, state);
  // There is no file to hand over, hence -1.
  sc_finish(line, code, -1);
}

void bi_sc_offhook() { hook(kOffHook); }
void bi_sc_onhook() { hook(kOnHook); }

void dial(bool analysis) {
  unsigned line = sc_check_play_line(arg_int(0));
  if (!line) return;
  const std::string& digits = bi_arg_ansi_short(1);
  int code = analysis ? du_callp(line, digits.c_str()) : du_dial(line, digits.c_str());
  sc_api_trace(code, analysis ? "callp(%u, %s)" : "dial(%u, %s)", line, digits.c_str());
  sc_finish(line, code, -1);
}

void bi_sc_dial() { dial(false); }
void bi_sc_call() { dial(true); }

void bi_sc_wink() {
  unsigned line = sc_check_play_line(arg_int(0));
  if (!line) return;
  int code = du_wink(line);
  sc_api_trace(code, "wink(%u)", line);
  sc_finish(line, code, -1);
}

void bi_sc_trans() {
  std::uint16_t mask;
  if (!transition_mask(arg_text(1), &mask)) return;
  // One seen transition out of the string is enough for 1. Reading does not clear the bits, so the
  // same question gives the same answer until something resets them.
  if (unsigned line = sc_check_line(arg_int(0))) bi_ret_int((line_of(line).transitionsSeen & mask) ? 1 : 0);
}

void bi_sc_clrtrans() {
  if (unsigned line = sc_check_line(arg_int(0))) line_of(line).transitionsSeen = 0;
}

void bi_sc_watch() {
  std::uint16_t mask;
  if (!transition_mask(arg_text(1), &mask)) return;
  unsigned line = sc_check_line(arg_int(0));
  if (!line) return;
  unsigned value = static_cast<unsigned>(arg_int(2));
  // The bits of '+' and '-' are added whatever the string says, so a script cannot drop them from
  // the mask: "r" is sent as 0x0002 | 0x0030 = 0x0032.
  int code = du_setcst(line, mask | kHookTransitions, value);
  sc_api_trace(code, "setcst(%u, %u, %u)", line, mask | kHookTransitions, value);
  bi_ret_int(-code);
}

void bi_sc_waittrans() {
  if (g_call.argc < 2 || g_call.argc > 3) return bi_error("266 Must have 2 or 3 arguments");
  std::uint16_t mask;
  if (!transition_mask(arg_text(1), &mask)) return;
  unsigned line = sc_check_free_line(arg_int(0));
  if (!line) return;
  // Looked up before waiting, because a transition that has already happened may not come again
  // and the task would wait for it in vain.
  std::uint16_t seen = line_of(line).transitionsSeen & mask;
  // The table's order decides, not the string's: for "rd" with both seen, 'd' comes first and the
  // result is 20.
  for (const Letter& l : kLetters)
    if (seen & l.bit) return bi_ret_int(l.code);
  sc_wait_line_trans(g_cur_task, line, arg_int(2), mask);
}

void bi_sc_wait() {
  if (g_call.argc < 1 || g_call.argc > 2) return bi_error("266 Must have 1 or 2 arguments");
  if (unsigned line = sc_check_free_line(arg_int(0))) sc_wait_line_timed(g_cur_task, line, arg_int(1));
}

void set_flag(std::uint32_t flag) {
  unsigned line = sc_check_line(arg_int(0));
  if (!line) return;
  R4Line& l = line_of(line);
  // The other bits of the word must survive, since it also holds the transition-wait flag that
  // sc_abort tests.
  l.flags = arg_int(1) != 0 ? l.flags | flag : l.flags & ~flag;
}

void bi_sc_loopint() { set_flag(kLineLoopInterrupt); }
void bi_sc_trace() { set_flag(kLineTrace); }

void bi_sc_digitctl() {
  unsigned line = sc_check_line(arg_int(0));
  if (!line) return;
  auto mask = static_cast<unsigned>(arg_int(1)), value = static_cast<unsigned>(arg_int(2));
  int code = du_setdmask(line, mask, value);
  sc_api_trace(code, "setdmask(%u, %u, %u)", line, mask, value);
  bi_ret_int(-code);
}

// Picks one value out of the driver's status block, whose words are stored low byte first. Item 14
// never gets here, because bi_sc_stat answers it without reading the block.
long csb_item(const std::uint8_t* b, long item) {
  auto word = [&](int at) { return static_cast<long>(b[at] | (b[at + 1] << 8)); };
  switch (item) {
    case 0: return b[2];
    case 1: return b[3];
    case 2: return b[4];
    case 3: return word(5);
    case 4: return b[11];
    case 5: return word(12);
    case 11: return (b[14] >> 7) & 1;
    // Two words joined with the high one first: 1 at offset 7 and 2 at offset 9 give 65538.
    case 12: return (word(7) << 16) | word(9);
    // Two yes-or-no answers in one number, from the fields of items 5 and 1: 1100 means both are
    // nonzero, 1000 only the word, 100 only the byte.
    case 32: return (word(12) ? 1000 : 0) + (b[3] ? 100 : 0);
    // Items 6 to 10 are bits 2 to 6 of byte 14, so item 8 reads bit 4. Other numbers return -9.
    default: return item >= 6 && item <= 10 ? (b[14] >> (item - 4)) & 1 : kBadItem;
  }
}

void bi_sc_stat() {
  constexpr long kWaitItem = 14;
  unsigned line = sc_check_line(arg_int(0));
  if (!line) return;
  long item = arg_int(1);
  if (item == kWaitItem) return bi_ret_int(sc_line_status(line));
  std::uint8_t csb[kCsbBytes];
  int code = du_getcstat(line, csb);
  sc_api_trace(code, "getcstat(%u, &CSB)", line);
  bi_ret_int(code ? -code : csb_item(csb, item));
}

void bi_sc_statname() {
  static constexpr const char16_t* kNames[] = {u"Idle", u"Record", u"Play", u"GetDig", u"Offhook",
                                               u"Dial", u"Onhook", u"Call", u"Update", u"Wink"};
  long n = arg_int(0);
  bi_ret_str(n >= 0 && n < 10 ? kNames[n] : u"?");
}

void bi_sc_lastevt() {
  if (unsigned line = sc_check_line(arg_int(0))) bi_ret_int(line_of(line).lastEvent);
}

void bi_sc_evtdata() {
  if (unsigned line = sc_check_line(arg_int(0))) bi_ret_int(line_of(line).eventData);
}

void bi_sc_ver() {
  unsigned long version, field;
  du_getver(&version, &field);
  // Both parts are printed in hexadecimal, the second with at least two digits: 5 and 1 give
  // "5.01".
  bi_ret_printf("%lx.%02lx", version, field);
}

void bi_sc_firm() {
  bi_warning("404 sc_firm no longer supported");
  bi_ret_int(kFirmware);
}

void bi_sc_hangup() {
  if (unsigned line = sc_check_line(arg_int(0))) sc_hangup_line(line);
}

// A plain wait ends at once with "3"; an operation ends when the stopped
// channel reports its completion.
void bi_sc_abort() {
  long line = arg_int(0);
  // Numbers below 1 are looked up as 0, so that a negative one cannot wrap to a huge index.
  // Without a record the driver is not called and kDuNoChannel is the code.
  R4Line* l = r4_lines().line(static_cast<unsigned>(line > 0 ? line : 0));
  int code = l ? du_stopch(static_cast<unsigned>(line)) : kDuNoChannel;
  sc_api_trace(code, "stopch(%ld)", line);
  // The flag marks the plain wait. A task waiting for an operation must not be resumed here, or it
  // would run on before the channel has reported its end.
  if (l && l->waitingTask && (l->flags & kLineTransitionWait)) sc_resume_line(static_cast<unsigned>(line), kAborted);
  bi_ret_int(-code);
}

void bi_sc_showevt() { bi_error("999 obsolete function, use trace"); }

void bi_sc_setparm() {
  unsigned line = sc_check_play_line(arg_int(0));
  if (!line) return;
  auto parm = static_cast<unsigned>(arg_int(1)), value = static_cast<unsigned>(arg_int(2));
  int code = du_setiparm(line, parm, value);
  sc_api_trace(code, "setiparm(%u, %u, %u)", line, parm, value);
  bi_ret_int(-code);
}

void bi_sc_connect() {
  if (g_call.argc < 2 || g_call.argc > 3) {
    bi_error("266 Needs 2 or 3 args");
    return bi_ret_int(kLineBadArgs);
  }
  unsigned line = sc_check_line(arg_int(0));
  if (!line) return;
  int a = static_cast<int>(arg_int(1)), b = static_cast<int>(arg_int(2));
  // Two arguments route a single slot; three pass both slots in the order given. The second slot
  // is read in either case but used only in the latter.
  int code = g_call.argc == 2 ? du_sb_route(line, a) : du_sb_rtrcvxmt(line, a, b);
  sc_api_trace(code, "sb_route(%u, %d)", line, a);
  bi_ret_int(-code);
}

void bi_sc_boardtype() {
  // The driver is asked for the board type only when it is present; otherwise the script gets -4.
  if (!r4_lines().dialogicPresent) {
    bi_error("060 Dialogic Drivers not installed/started");
    return bi_ret_int(kNoDrivers);
  }
  bi_ret_int(du_dx_board_type(static_cast<int>(arg_int(0))));
}

}  // namespace

void register_sc_line_control_builtins() {
  bi_register({{Builtin::sc_offhook, bi_sc_offhook},     {Builtin::sc_onhook, bi_sc_onhook},
               {Builtin::sc_dial, bi_sc_dial},           {Builtin::sc_call, bi_sc_call},
               {Builtin::sc_wink, bi_sc_wink},           {Builtin::sc_trans, bi_sc_trans},
               {Builtin::sc_clrtrans, bi_sc_clrtrans},   {Builtin::sc_watch, bi_sc_watch},
               {Builtin::sc_waittrans, bi_sc_waittrans}, {Builtin::sc_wait, bi_sc_wait},
               {Builtin::sc_loopint, bi_sc_loopint},     {Builtin::sc_trace, bi_sc_trace},
               {Builtin::sc_digitctl, bi_sc_digitctl},   {Builtin::sc_stat, bi_sc_stat},
               {Builtin::sc_statname, bi_sc_statname},   {Builtin::sc_lastevt, bi_sc_lastevt},
               {Builtin::sc_evtdata, bi_sc_evtdata},     {Builtin::sc_ver, bi_sc_ver},
               {Builtin::sc_firm, bi_sc_firm},           {Builtin::sc_hangup, bi_sc_hangup},
               {Builtin::sc_abort, bi_sc_abort},         {Builtin::sc_showevt, bi_sc_showevt},
               {Builtin::sc_setparm, bi_sc_setparm},     {Builtin::sc_connect, bi_sc_connect},
               {Builtin::sc_boardtype, bi_sc_boardtype}});
}
