// The voice builtins that play, record and collect digits on a line, and
// the line settings they use: termination digit, tone interrupt, tone time.
#include <algorithm>
#include <cstring>

#include "board_builtins.h"
#include "dos_files.h"
#include "du_trace.h"
#include "du_voice.h"
#include "line_checks.h"
#include "r4_lines.h"

namespace {

// Starts plays, recordings and digit collections on a line. A builtin opens a file or takes the
// script's handle, fills the request block from sc_make_rwb, calls the driver and normally ends in
// sc_finish, which closes the file on failure or passes it on to the wait. Background play is
// different: it returns 0 at once and leaves its file in the line's record. Digit collection
// writes into buffers of that record, where sc_digits reads them later, and the termination digit
// set by sc_termtone is picked up when the next collection starts.
constexpr long kMediaCannotOpen = -24, kMediaBadArgs = -12, kNotSupported = -14;
constexpr int kMediaReadDenyWrite = 0x20, kMediaWriteDenyWrite = 0x21, kReadWriteDenyWrite = 0x22;
constexpr unsigned kSampleRate8 = 0x2000;
// A typed buffer is two halves of 64 bytes: the digits, then the type of each digit at the same
// index.
constexpr std::size_t kTypedBytes = 128, kTypedHalf = 64;

R4Line& media_line_of(unsigned n) { return *r4_lines().line(n); }

// A failed open or create returns the OS error negated in fd, so -fd is the number to show. The -1
// lets emptied_file return this call directly.
int open_failed(const char* message, int fd) {
  bi_error(message, -fd);
  bi_ret_int(kMediaCannotOpen);
  return -1;
}

void play(const char* openMessage, bool background) {
  unsigned line = sc_check_play_line(arg_int(0));
  if (!line) return;
  int fd = io_open(arg_text(1), kMediaReadDenyWrite);
  if (fd < 0) return void(open_failed(openMessage, fd));
  unsigned mode = g_call.argc == 3 ? static_cast<unsigned>(arg_int(2)) : 0;
  Rwb& rwb = sc_make_rwb(line, fd);
  // The bit also sets fields in the request block, while mode itself goes to the driver unchanged.
  if (mode & kSampleRate8) {
    rwb.dtinit = kSampleRate8;
    rwb.rwbflags = kRwbRecordBeep;
  }
  int code = du_xplayf(line, mode, rwb);
  sc_rwb_trace(rwb, code, "xplayf(%u, %u, &RWB)", line, mode);
  if (!background) return sc_finish(line, code, fd);
  if (code != 0) {
    io_close(fd);
    return bi_ret_int(-code);
  }
  // The play is still running, so the file must stay open; its descriptor is kept in the line's
  // record. With waitingTask null, no task is recorded as waiting for the end.
  media_line_of(line).playFile = fd;
  media_line_of(line).waitingTask = nullptr;
  bi_ret_int(0);
}

void bi_sc_play() { play("053 Cannot open, error %d", false); }
void bi_sc_playb() { play("054 Cannot open, error %d", true); }

void bi_sc_playwav() {
  unsigned line = sc_check_play_line(arg_int(0));
  if (!line) return;
  int fd = io_open(arg_text(1), kMediaReadDenyWrite);
  if (fd < 0) return void(open_failed("053 Cannot open, error %d", fd));
  Rwb& rwb = sc_make_rwb(line, fd);
  int code = PlayWave(line, rwb);
  sc_rwb_trace(rwb, code, "PlayWave(%u, &RWB)", line);
  sc_finish(line, code, fd);
}

void bi_sc_playh() {
  if (g_call.argc < 2 || g_call.argc > 5) {
    bi_error("266 Must have 2 - 5 args");
    return bi_ret_int(kMediaBadArgs);
  }
  unsigned line = sc_check_play_line(arg_int(0));
  if (!line) return;
  auto limit = static_cast<std::uint32_t>(arg_int(2));
  Rwb& rwb = sc_make_rwb(line, static_cast<int>(arg_int(1)));
  // The byte limit is split into 16-bit halves: 100000 gives 1 in maxbyteh and 34464 in maxbyte.
  rwb.maxbyteh = static_cast<std::uint16_t>(limit >> 16);
  rwb.maxbyte = static_cast<std::uint16_t>(limit);
  rwb.maxsec = static_cast<std::uint16_t>(arg_int(3));
  unsigned mode = static_cast<unsigned>(arg_int(4));
  int code = du_xplayf(line, mode, rwb);
  sc_rwb_trace(rwb, code, "xplayf(%u, %u, &RWB)", line, mode);
  sc_finish(line, code, -1);
}

bool record_args() {
  if (g_call.argc >= 2 && g_call.argc <= 6) return true;
  bi_error("266 Must have 2 - 6 args");
  bi_ret_int(kMediaBadArgs);
  return false;
}

// maxsec #3, maxsil #4 [3]; #6 [2] asks for the beep.
void record_limits(Rwb& rwb, bool withData) {
  rwb.maxsec = static_cast<std::uint16_t>(arg_int(2));
  rwb.maxsil = static_cast<std::uint8_t>(arg_int(3, 3));
  // With no sixth argument the value is 2, so a recording beeps unless the script passes 0.
  long beep = arg_int(5, 2);
  if (beep != 0) {
    rwb.rwbflags = kRwbRecordBeep;
    // Only the low four bits are kept: 18 becomes 2.
    if (withData) rwb.rwbdata1 = static_cast<std::uint8_t>(beep & 15);
  }
}

// A recording's file, created when missing, opened and emptied; -1 after
// the error and result.
int emptied_file(const char16_t* path, int access, int mode) {
  if (!io_exists(path)) {
    int fd = io_creat(path, access);
    if (fd < 0) return open_failed("043 Cannot create file, error %d", fd);
    io_close(fd);
  }
  int fd = io_open(path, mode);
  if (fd < 0) return open_failed("345 Cannot open, OS error %d", fd);
  // io_chsize cuts at the current position, so the seek to the start has to come before it.
  io_lseek(fd, 0, 0);
  io_chsize(fd);
  return fd;
}

void bi_sc_record() {
  if (!record_args()) return;
  unsigned line = sc_check_line(arg_int(0));
  if (!line) return;
  int fd = emptied_file(arg_text(1), 1, kMediaWriteDenyWrite);
  if (fd < 0) return;
  Rwb& rwb = sc_make_rwb(line, fd);
  record_limits(rwb, true);
  unsigned mode = static_cast<unsigned>(arg_int(4));
  int code = du_recfile(line, rwb, mode);
  sc_rwb_trace(rwb, code, "recfile(%u, &RWB, %u)", line, mode);
  sc_finish(line, code, fd);
}

void bi_sc_recwav() {
  if (!record_args()) return;
  unsigned line = sc_check_line(arg_int(0));
  if (!line) return;
  // Opened for reading as well as writing, unlike the write-only file of sc_record.
  int fd = emptied_file(arg_text(1), 2, kReadWriteDenyWrite);
  if (fd < 0) return;
  Rwb& rwb = sc_make_rwb(line, fd);
  record_limits(rwb, false);
  unsigned mode = static_cast<unsigned>(arg_int(4));
  int code = RecWave(line, rwb, mode);
  sc_rwb_trace(rwb, code, "RecWave(%u, &RWB, %u)", line, mode);
  sc_finish(line, code, fd);
}

void bi_sc_recordh() {
  if (!record_args()) return;
  unsigned line = sc_check_play_line(arg_int(0));
  if (!line) return;
  Rwb& rwb = sc_make_rwb(line, static_cast<int>(arg_int(1)));
  record_limits(rwb, true);
  unsigned mode = static_cast<unsigned>(arg_int(4));
  int code = du_recfile(line, rwb, mode);
  sc_rwb_trace(rwb, code, "recfile(%u, &RWB, %u)", line, mode);
  // The handle belongs to the script, so -1 keeps sc_finish from closing it.
  sc_finish(line, code, -1);
}

void bi_sc_getdigits() {
  if (g_call.argc < 2 || g_call.argc > 5) return bi_error("266 Must have 2 to 5 arguments");
  unsigned line = sc_check_play_line(arg_int(0));
  if (!line) return;
  R4Line& l = media_line_of(line);
  Rwb& rwb = sc_make_rwb(line, -1);
  // Only the low byte sets the number of digits: 300 becomes 44 and is then capped at 31. The
  // default time below uses the full count.
  long count = arg_int(1);
  // The collection fills the line's 32-byte buffer: at most 31 digits.
  rwb.maxdtmf = static_cast<std::uint8_t>(std::min<long>(count & 0xFF, DG_MAXDIGS));
  // Without a third argument the time grows with the count: 4 digits give 4 / 2 + 3 = 5 seconds.
  rwb.maxsec = static_cast<std::uint16_t>(g_call.argc >= 3 ? arg_int(2) : count / 2 + 3);
  rwb.intrdig = static_cast<std::uint8_t>(arg_int(3, 3));
  rwb.termdtmf = l.termDigit;
  // Emptied before the start, so that sc_digits cannot return the digits of an earlier collection
  // as new ones.
  l.digits[0] = 0;
  bool typed = arg_int(4) != 0;
  if (typed) {
    // The request points into this vector, so it must not be resized while a collection is
    // running.
    l.typedDigits.assign(kTypedBytes, 0);
    rwb.xfer = l.typedDigits.data();
    rwb.rwbflags |= kRwbTypedDigits;
  } else {
    rwb.xfer = l.digits;
  }
  int code = du_getdtmfs(line, rwb, typed);
  sc_rwb_trace(rwb, code, "getdtmfs(%u, &RWB)", line);
  if (code == 0) sc_wait_line(g_cur_task, line);
}

void bi_sc_getdigit() {
  bi_error("sc_getdigit not supported");
  bi_ret_int(kNotSupported);
}

const char* digit_type_letter(char type) {
  switch (type) {
    case '0': return "d";
    case '1':
    case '2': return "p";
    case '3': return "m";
    case '5': return "g";
    default: return "?";
  }
}

void bi_sc_digits() {
  if (g_call.argc < 1 || g_call.argc > 2) return bi_error("266 Must have 1 or 2 arguments");
  unsigned line = sc_check_line(arg_int(0));
  if (!line) return;
  R4Line& l = media_line_of(line);
  long kind = arg_int(1);
  // The vector is empty only until the first typed collection, since clearing keeps its size. The
  // "!" tells that state from a collection that brought no digits.
  if (kind != 0 && l.typedDigits.empty()) return bi_ret_str(u"!");
  if (kind == 1) return bi_ret_utf8(std::string(l.typedDigits.data(), strnlen(l.typedDigits.data(), kTypedHalf)));
  if (kind == 2) {
    std::string letters;
    // The digits decide the length, and digit i has its type at 64 + i. Types '0' and '3' give
    // "dm".
    for (std::size_t i = 0; i < kTypedHalf && l.typedDigits[i]; ++i)
      letters += digit_type_letter(l.typedDigits[kTypedHalf + i]);
    return bi_ret_utf8(letters);
  }
  bi_ret_utf8(std::string(l.digits, strnlen(l.digits, sizeof l.digits - 1)));
}

void bi_sc_clrdigits() {
  unsigned line = sc_check_line(arg_int(0));
  if (!line) return;
  R4Line& l = media_line_of(line);
  l.digits[0] = 0;
  // A zero at the start of each half ends it; the buffer keeps its 128 bytes.
  if (!l.typedDigits.empty()) l.typedDigits[0] = l.typedDigits[kTypedHalf] = 0;
  int code = du_clrdtmf(line);
  sc_api_trace(code, "clrdtmf(%u)", line);
}

void bi_sc_termtone() {
  unsigned line = sc_check_play_line(arg_int(0));
  if (!line) return;
  const std::string& text = bi_arg_ansi(1);
  char c = text.empty() ? 0 : text[0];
  // Both '-' and an empty argument store 0.
  media_line_of(line).termDigit = c == '-' ? 0 : c;
}

// The digit bit of a tone-interrupt character, 0 for none.
unsigned interrupt_bit(char16_t c) {
  // The position is the bit number: 'd' is bit 0, '1' to '9' are bits 1 to 9, '0' is bit 10 and
  // 'c' is bit 15, so every mask fits in 16 bits.
  static constexpr char kDigits[] = "d1234567890*#abc";
  if (c >= u'A' && c <= u'D') c = static_cast<char16_t>(c - u'A' + u'a');
  // Zero is kept out because strchr would find the terminator. Characters from 0x80 up are kept
  // out because narrowing could turn them into a digit, as 0x0131 would become '1'.
  const char* at = c < 0x80 && c ? std::strchr(kDigits, static_cast<char>(c)) : nullptr;
  return at ? 1u << (at - kDigits) : 0;
}

void bi_sc_toneint() {
  if (g_call.argc < 2 || g_call.argc > 3) return bi_error("266 Must have 2 or 3 arguments");
  unsigned line = sc_check_line(arg_int(0));
  if (!line) return;
  R4Line& l = media_line_of(line);
  l.toneInterrupt = arg_int(1) != 0 ? 1 : 0;
  unsigned mask = 0;
  // The mask is built apart and stored after the loop, so an unknown tone leaves the line's
  // previous mask in place.
  for (const char16_t* p = arg_text(2); *p; ++p) {
    unsigned bit = interrupt_bit(*p);
    if (!bit) return bi_error("999 Unknown tone.");
    mask |= bit;
  }
  l.interruptMask = static_cast<std::uint16_t>(mask);
}

void bi_sc_tonetime() {
  if (unsigned line = sc_check_line(arg_int(0))) media_line_of(line).toneTime = static_cast<std::uint8_t>(arg_int(1));
}

}  // namespace

// Common end of the builtins that start an operation. A nonzero code means it did not start: the
// file is closed and the negated code returned. On 0 the task waits on the line and the descriptor
// goes with it, so the caller must not use it afterwards. An openedFd of -1 means there is no file
// to close.
void sc_finish(unsigned line, int code, int openedFd) {
  if (code != 0) {
    if (openedFd != -1) io_close(openedFd);
    return bi_ret_int(-code);
  }
  sc_wait_line_file(g_cur_task, line, openedFd);
}

void register_sc_media_builtins() {
  bi_register({{Builtin::sc_play, bi_sc_play},
               {Builtin::sc_playb, bi_sc_playb},
               {Builtin::sc_playwav, bi_sc_playwav},
               {Builtin::sc_playh, bi_sc_playh},
               {Builtin::sc_record, bi_sc_record},
               {Builtin::sc_recwav, bi_sc_recwav},
               {Builtin::sc_recordh, bi_sc_recordh},
               {Builtin::sc_getdigits, bi_sc_getdigits},
               {Builtin::sc_getdigit, bi_sc_getdigit},
               {Builtin::sc_digits, bi_sc_digits},
               {Builtin::sc_clrdigits, bi_sc_clrdigits},
               {Builtin::sc_termtone, bi_sc_termtone},
               {Builtin::sc_toneint, bi_sc_toneint},
               {Builtin::sc_tonetime, bi_sc_tonetime}});
}
