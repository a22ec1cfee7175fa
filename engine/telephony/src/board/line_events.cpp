// The board's events on the voice lines, run by the engine's poll of the
// board event library: a call-status transition is recorded on its line and
// ends a transition wait that asks for it; an operation's completion records
// why it ended, hands collected digits over, closes the operation's file,
// frees the line and resumes the waiting task with "0", or with minus the
// adapter's error code when the operation failed.
#include <algorithm>
#include <cstring>

#include "board_builtins.h"
#include "board_tables.h"
#include "dos_files.h"
#include "du_xlat.h"
#include "line_checks.h"
#include "r4_lines.h"
#include "vendor/srl.h"
#include "vendor/voice.h"

namespace {

// Event codes of the line (as sc_evtname names them).
enum LineEvent : std::uint32_t {
  // These numbers reach scripts: a transition wait resumes with the code as its result, for
  // instance "21" for rings. Changing a value changes what scripts see.
  kEvMaxDigits = 1,
  kEvTermDigit = 2,
  kEvAborted = 3,
  kEvOsError = 4,
  kEvMaxSecs = 7,
  kEvOffhookDone = 8,
  kEvDialDone = 9,
  kEvMaxSilence = 10,
  kEvEndOfFile = 11,
  kEvLoopDropTerm = 12,
  kEvOnhookDone = 14,
  kEvCallProgressDone = 18,
  kEvBatteryReversal = 19,
  kEvLoopDrop = 20,
  kEvRings = 21,
  kEvSilenceOff = 22,
  kEvSilenceOn = 23,
  kEvLoopOn = 26,
  kEvInterdigit = 30,
  kEvMaxNonSilence = 31,
  kEvWinkDone = 38,
  kEvWinkReceived = 39,
  kEvToneOnTerm = 44,
  kEvToneDone = 48,
};

// These share transitionsSeen with the bits of kTransitions, so they must stay clear of the values
// used there.
constexpr std::uint16_t kSeenOffhook = 0x10, kSeenOnhook = 0x20;
constexpr std::size_t kTypedHalf = 64;

struct Transition {
  std::uint16_t event, bit;
  std::uint32_t code;
};
// The middle column is the bit that a wait's mask is tested against. A mask of 0x3 therefore ends
// on a loop drop or on rings.
constexpr Transition kTransitions[] = {
    {DE_LCOFF, 0x0001, kEvLoopDrop},        {DE_LCON, 0x0040, kEvLoopOn},      {DE_RINGS, 0x0002, kEvRings},
    {DE_SILON, 0x0008, kEvSilenceOn},       {DE_SILOF, 0x0004, kEvSilenceOff}, {DE_WINK, 0x0080, kEvWinkReceived},
    {DE_LCREV, 0x0100, kEvBatteryReversal},
};

// Why an operation ended, first match in this order.
struct Ending {
  long termBit;
  std::uint32_t code;
};
// The order decides when several bits are set: a mask with both TM_MAXDTMF and TM_DIGIT reports
// kEvMaxDigits.
constexpr Ending kEndings[] = {
    {TM_MAXDTMF, kEvMaxDigits},  {TM_DIGIT, kEvTermDigit},    {TM_USRSTOP, kEvAborted},
    {TM_EOD, kEvEndOfFile},      {TM_MAXTIME, kEvMaxSecs},    {TM_MAXSIL, kEvMaxSilence},
    {TM_LCOFF, kEvLoopDropTerm}, {TM_IDDTIME, kEvInterdigit}, {TM_MAXNOSIL, kEvMaxNonSilence},
    {TM_TONE, kEvToneOnTerm},    {TM_ERROR, kEvOsError},
};

struct LineOf {
  unsigned line = 0;
  DxChannel* channel = nullptr;
};

LineOf line_of(long dev) {
  unsigned n = 0;
  for (DxBoard& b : board_tables().voice)
    for (DxChannel& c : b.channels) {
      ++n;
      if (c.handle == dev) return {n, &c};
    }
  return {};
}

std::uint32_t ending_code(long termMask) {
  for (const Ending& e : kEndings)
    if (termMask & e.termBit) return e.code;
  // A mask that matches no row is reported as end of file.
  return kEvEndOfFile;
}

void on_transition(unsigned line, const DX_CST& cst) {
  R4Line& l = *r4_lines().line(line);
  const Transition* t = std::find_if(std::begin(kTransitions), std::end(kTransitions),
                                     [&](const Transition& x) { return x.event == cst.cst_event; });
  // An event without a row leaves the line's last event and data as they were.
  if (t == std::end(kTransitions)) return;
  l.transitionsSeen |= t->bit;
  l.lastEvent = t->code;
  l.eventData = cst.cst_data;
  // The hangup comes before the resume below, so a task waiting for the loop drop continues after
  // it has been requested.
  if (t->bit == 0x0001 && (l.flags & kLineLoopInterrupt)) sc_hangup_line(line);
  if (l.waitingTask && (l.flags & kLineTransitionWait) && (!l.awaitedTransitions || (l.awaitedTransitions & t->bit)))
    sc_resume_line(line, static_cast<long>(t->code));
}

// The collected digits go where the builtin asked, within its buffer.
void hand_over_digits(R4Line& l, DxChannel& c) {
  // No destination means no digits were asked for, and the line's event data keeps the value set
  // by on_completion.
  if (!c.digitDest) return;
  const std::size_t n = std::min<std::size_t>(std::strlen(c.digits.dg_value), DG_MAXDIGS);
  if (c.typedDest) {
    std::memcpy(c.digitDest, c.digits.dg_value, n);
    c.digitDest[n] = 0;
    // Digits start at byte 0 and their types at byte 64, each with its own ending zero. The
    // destination therefore needs room for 64 + n + 1 bytes.
    std::memcpy(c.digitDest + kTypedHalf, c.digits.dg_type, n);
    c.digitDest[kTypedHalf + n] = 0;
  } else {
    std::memcpy(l.digits, c.digits.dg_value, std::min(n, sizeof l.digits - 1));
    l.digits[std::min(n, sizeof l.digits - 1)] = 0;
  }
  l.eventData = static_cast<std::uint32_t>(n);
  // Cleared so that a later completion does not write into a buffer whose request is over.
  c.digitDest = nullptr;
}

std::uint32_t completion_code(long type, long dev) {
  switch (type) {
    // One event type reports both hook directions, so the channel's present hook state tells them
    // apart.
    case TDX_SETHOOK: return ATDX_HOOKST(dev) == DX_OFFHOOK ? kEvOffhookDone : kEvOnhookDone;
    case TDX_DIAL: return kEvDialDone;
    case TDX_CALLP: return kEvCallProgressDone;
    case TDX_WINK: return kEvWinkDone;
    case TDX_PLAYTONE: return ATDX_TERMMSK(dev) == TM_NORMTERM ? kEvToneDone : ending_code(ATDX_TERMMSK(dev));
    default: return ending_code(ATDX_TERMMSK(dev));
  }
}

// Records the ending first, then releases the file, and resumes the task last, so the task finds
// the line's fields already up to date.
void on_completion(unsigned line, DxChannel& c, long type, long dev) {
  R4Line& l = *r4_lines().line(line);
  // A failure can arrive as its own event type or as a bit in the termination mask of an ordinary
  // completion; both count.
  bool failed = type == TDX_ERROR || (ATDX_TERMMSK(dev) & TM_ERROR);
  l.lastEvent = failed ? kEvOsError : completion_code(type, dev);
  // This is the default. Digit collection and call progress replace it below with the digit count
  // or the translated result, so it must come first.
  l.eventData = static_cast<std::uint32_t>(ATDX_TRCOUNT(dev));
  if (type == TDX_GETDIG) hand_over_digits(l, c);
  if (type == TDX_CALLP) l.eventData = static_cast<std::uint32_t>(udXlatDxCpTerm(static_cast<int>(ATDX_CPTERM(dev))));
  if (l.lastEvent == kEvOffhookDone) l.transitionsSeen |= kSeenOffhook;
  if (l.lastEvent == kEvOnhookDone) l.transitionsSeen |= kSeenOnhook;
  // Byte 2 of the status block holds the function code, and 0 is kCsbIdle.
  c.csb[2] = 0;
  // Done before the test for a waiting task, because a background play has none and its file must
  // still be closed. Setting -1 lets sc_check_play_line accept the line again.
  if (l.playFile != -1) {
    io_close(l.playFile);
    l.playFile = -1;
  }
  // A task waiting for a transition is not woken by a completion; its wait goes on.
  if (!l.waitingTask || (l.flags & kLineTransitionWait)) return;
  int code = failed ? udXlatDxErr(static_cast<int>(ATDV_LASTERR(dev))) : 0;
  // A failure whose error code translates to 0 would resume the task with "0", the success result,
  // so a system error takes its place.
  if (failed && code == 0) code = udXlatDxErr(EDX_SYSTEM);
  // Library error 7 translates to 12 and resumes the task with "-12".
  sc_resume_line(line, -code);
}

long line_event() {
  long dev = sr_getevtdev(0);
  LineOf at = line_of(dev);
  // Events from a device that is not a voice channel, or whose number has no R4 line, are dropped.
  if (!at.channel || !r4_lines().line(at.line)) return 0;
  long type = sr_getevttype(0);
  if (type == TDX_CST) {
    if (const auto* cst = static_cast<const DX_CST*>(sr_getevtdatap(0))) on_transition(at.line, *cst);
  } else {
    on_completion(at.line, *at.channel, type, dev);
  }
  return 0;
}

}  // namespace

// Only channels open at the time of the call get the handler, so it must run after the channels
// are opened.
void du_enable_line_events() {
  for (DxBoard& b : board_tables().voice)
    for (DxChannel& c : b.channels)
      if (c.handle != -1) sr_enbhdlr(c.handle, EV_ANYEVT, line_event);
}
