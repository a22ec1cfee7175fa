// The voice builtins for tones, MF detection and speed and volume: tone
// definitions read from a file, user tones enabled and deleted, a generated
// tone played, MF digits on and off, speed and volume adjusted.
#include <cstring>

#include "board_builtins.h"
#include "dos_files.h"
#include "du_trace.h"
#include "du_voice.h"
#include "line_checks.h"

namespace {

// Defines, enables, deletes and plays tones on a voice line, and handles its MF detection, speed
// and volume. bi_sc_deftones reads a file of fixed-size records and either changes a standard tone
// or builds and adds a user tone for each. Most of the other builtins are one adapter call wrapped
// in tone_line_call, which checks the line and returns the negated code. bi_sc_playtone differs in
// that it starts an operation and leaves the wait to sc_finish.
constexpr long kToneBadArgs = -12, kToneReadError = -24, kObsolete = -39;
constexpr int kToneReadDenyWrite = 0x20;
constexpr std::size_t kHeaderBytes = 32, kRecordBytes = 25;
constexpr unsigned kLowestVersion = 500, kFirstStandardTone = 250, kLastStandardTone = 259;
constexpr unsigned kCadenceBit = 0x8000, kDisableBoth = 3;

// Low byte first, whatever the machine's own order: bytes 0xF4, 0x01 give 500.
unsigned u16_at(const unsigned char* p) { return static_cast<unsigned>(p[0] | p[1] << 8); }

// One 25-byte record: a digit byte followed by 16-bit values at odd offsets, which is why they are
// put together from bytes instead of overlaying a struct. Bytes 13 and 14 are not used.
struct ToneRecord {
  unsigned digit, id, mode, f1, f2, d1, d2, on, off, ond, offd, repeat;
  explicit ToneRecord(const unsigned char* r)
      : digit(r[0]),
        id(u16_at(r + 1)),
        mode(u16_at(r + 3)),
        f1(u16_at(r + 5)),
        f2(u16_at(r + 7)),
        d1(u16_at(r + 9)),
        d2(u16_at(r + 11)),
        on(u16_at(r + 15)),
        off(u16_at(r + 17)),
        ond(u16_at(r + 19)),
        offd(u16_at(r + 21)),
        repeat(u16_at(r + 23)) {}
};

// A standard call-progress tone changed: true when no call failed.
bool change_standard(const ToneRecord& t) {
  int id = static_cast<int>(t.id);
  // The repeat count is set for every record, while a zero f1 or a zero on time leaves the tone's
  // frequencies or durations as they are. The first failing call ends the function, and changes
  // made before it stay.
  if (du_dl_chgrepcnt(id, static_cast<int>(t.repeat)) != 0) return false;
  if (t.f1 && du_dl_chgfreq(id, static_cast<int>(t.f1), static_cast<int>(t.d1), static_cast<int>(t.f2),
                            static_cast<int>(t.d2)) != 0)
    return false;
  return !t.on || du_dl_chgdur(t.id, t.on, t.ond, t.off, t.offd) == 0;
}

// A user tone built and added to the line: true when no call failed.
bool add_user_tone(unsigned line, const ToneRecord& t) {
  // Either a repeat count or the top bit of ond makes the tone cadenced, so ond = 0x8005 with
  // repeat 0 still takes a cadence builder.
  bool cadenced = t.repeat != 0 || (t.ond & kCadenceBit);
  int r;
  // A second frequency selects the dual-tone builders; with f2 zero the single-tone ones are used,
  // and d2 plays no part.
  if (t.f2)
    r = cadenced ? du_dl_blddtcad(t.id, t.f1, t.d1, t.f2, t.d2, t.on, t.ond, t.off, t.offd, t.repeat)
                 : du_dl_blddt(t.id, t.f1, t.d1, t.f2, t.d2, t.mode);
  else
    r = cadenced ? du_dl_bldstcad(t.id, t.f1, t.d1, t.on, t.ond, t.off, t.offd, t.repeat)
                 : du_dl_bldst(t.id, t.f1, t.d1, t.mode);
  // The template just built is what gets added to the line, so adding must directly follow a
  // successful build. A digit of 0 adds the tone without one.
  return r == 0 && du_dl_addtone(line, t.digit, t.digit != 0) == 0;
}

void bi_sc_deftones() {
  unsigned line = sc_check_line(arg_int(0));
  if (!line) return;
  int fd = io_open(arg_text(1), kToneReadDenyWrite);
  if (fd < 0) {
    // A failed open returns the negated OS error: -2 is shown as 2.
    bi_error("048 Cannot open, OS error %d", -fd);
    return bi_ret_int(kToneBadArgs);
  }
  // For exits once the file is open: it closes the handle before reporting, so an early return
  // inside the loop does not leak it.
  auto refuse = [&](const char* message, long result) {
    io_close(fd);
    bi_error("%s", message);
    bi_ret_int(result);
  };
  unsigned char header[kHeaderBytes];
  if (io_read(fd, header, kHeaderBytes) != static_cast<int>(kHeaderBytes)) return refuse("330 Read error", kToneReadError);
  if (u16_at(header + 2) < kLowestVersion) return refuse("319 Obsolete tone parameter format", kObsolete);
  bool error = false, standardChanged = false;
  // The header's first word is the number of records. If the file ends early, the tones already
  // handled stay in effect and the call-progress start below is skipped.
  for (unsigned n = u16_at(header); n > 0; --n) {
    unsigned char record[kRecordBytes];
    if (io_read(fd, record, kRecordBytes) != static_cast<int>(kRecordBytes))
      return refuse("330 Read error", kToneReadError);
    ToneRecord t(record);
    // Ids 250 to 259 are the standard tones, which exist already and are changed in place; any
    // other id becomes a user tone on this line.
    if (t.id >= kFirstStandardTone && t.id <= kLastStandardTone) {
      bool ok = change_standard(t);
      // Failures are collected, so one bad tone does not keep the later records from being
      // applied.
      error |= !ok;
      standardChanged |= ok;
    } else {
      error |= !add_user_tone(line, t);
    }
  }
  // Call progress is initialised once, after the last record, so that it picks up all the changed
  // standard tones. It runs even when some other record failed.
  if (standardChanged && du_dl_initcallp(line) != 0) error = true;
  io_close(fd);
  if (error) {
    bi_error("147 GTD or Perfect CPA error");
    bi_ret_int(kToneBadArgs);
  }
}

// A plain adapter call on a checked line: minus its code.
template <class Call>
void tone_line_call(Call call) {
  // A line of 0 means the check refused it, and the call is not made. Success gives a result of 0.
  if (unsigned line = sc_check_line(arg_int(0))) bi_ret_int(-call(line));
}

void bi_sc_deltones() {
  tone_line_call([](unsigned line) {
    int code = du_dl_deltones(line);
    sc_api_trace(code, "dl_deltones(%u)", line);
    return code;
  });
}

// The tone is disabled first; a mode of 0 leaves it so.
void bi_sc_enbtone() {
  tone_line_call([](unsigned line) {
    auto tone = static_cast<unsigned>(arg_int(1)), mode = static_cast<unsigned>(arg_int(2));
    int code = du_dl_distone(line, tone, kDisableBoth);
    // Enabling is tried only if the disable worked, so new modes are not added on top of old ones.
    if (code == 0 && mode != 0) code = du_dl_enbtone(line, tone, mode);
    sc_api_trace(code, "dl_enbtone(%u, %u, %u)", line, tone, mode);
    return code;
  });
}

void bi_sc_playtone() {
  if (g_call.argc != 6) {
    bi_error("231 Invalid parameter");
    return bi_ret_int(kToneBadArgs);
  }
  unsigned line = sc_check_play_line(arg_int(0));
  if (!line) return;
  // Static because rwb.index still points at it after the builtin has returned.
  static TN_GEN tone;
  // The first field flags a dual tone and is derived from argument 2: a second frequency of 0
  // gives a single tone. Amplitudes and duration are signed, so negative levels pass through.
  tone = TN_GEN{static_cast<std::uint16_t>(arg_int(2) != 0 ? 1 : 0),
                static_cast<std::uint16_t>(arg_int(1)),
                static_cast<std::uint16_t>(arg_int(2)),
                static_cast<std::int16_t>(arg_int(3)),
                static_cast<std::int16_t>(arg_int(4)),
                static_cast<std::int16_t>(arg_int(5))};
  Rwb& rwb = sc_make_rwb(line, -1);
  rwb.index = &tone;
  int code = du_dl_playtone(line, rwb);
  sc_rwb_trace(rwb, code, "dl_playtone(%u, &RWB)", line);
  sc_finish(line, code, -1);
}

void bi_mf_on() {
  tone_line_call([](unsigned line) {
    int code = du_mf_deton(line);
    sc_api_trace(code, "mf_deton(%u)", line);
    return code;
  });
}

void bi_mf_off() {
  tone_line_call([](unsigned line) {
    int code = du_mf_detoff(line);
    sc_api_trace(code, "mf_detoff(%u)", line);
    return code;
  });
}

// The line is not checked: 0 and below name a voice board.
void bi_mf_setparm() {
  long value = arg_int(2);
  int line = static_cast<int>(arg_int(0));
  int code = du_mf_setchprm(line, static_cast<unsigned>(arg_int(1)), &value);
  sc_api_trace(code, "mf_setchprm(%d, %u, &value)", line, static_cast<unsigned>(arg_int(1)));
  // Unlike the tone_line_call builtins, this sets a result only on failure.
  if (code != 0) bi_ret_int(-code);
}

void bi_sc_adjsv() {
  tone_line_call([](unsigned line) {
    auto table = static_cast<unsigned>(arg_int(1)), action = static_cast<unsigned>(arg_int(2));
    int size = static_cast<int>(arg_int(3));
    int code = du_dl_adjsv(line, table, action, size);
    sc_api_trace(code, "dl_adjsv(%u, %u, %u, %d)", line, table, action, size);
    return code;
  });
}

void bi_sc_getsv() {
  constexpr long kSpeed = 1, kVolume = 2;
  unsigned line = sc_check_line(arg_int(0));
  if (!line) return;
  long table = arg_int(1);
  if (table != kSpeed && table != kVolume) {
    bi_error("250 Invalid table type");
    return bi_ret_int(kToneBadArgs);
  }
  int speed = 0, volume = 0;
  int code = du_dl_getcursv(line, &speed, &volume);
  sc_api_trace(code, "dl_getcursv(%u, &speed, &volume)", line);
  // The adapter reports both values and one is returned, narrowed to signed 16 bits so that a raw
  // 65534 comes back as -2.
  bi_ret_int(code ? -code : static_cast<std::int16_t>(table == kSpeed ? speed : volume));
}

void bi_sc_clrsvc() {
  tone_line_call([](unsigned line) {
    int code = du_dl_clrsvcond(line);
    sc_api_trace(code, "dl_clrsvcond(%u)", line);
    return code;
  });
}

}  // namespace

void register_sc_tone_builtins() {
  bi_register({{Builtin::sc_deftones, bi_sc_deftones},
               {Builtin::sc_deltones, bi_sc_deltones},
               {Builtin::sc_enbtone, bi_sc_enbtone},
               {Builtin::sc_playtone, bi_sc_playtone},
               {Builtin::MF_on, bi_mf_on},
               {Builtin::MF_off, bi_mf_off},
               {Builtin::MF_setparm, bi_mf_setparm},
               {Builtin::sc_adjsv, bi_sc_adjsv},
               {Builtin::sc_getsv, bi_sc_getsv},
               {Builtin::sc_clrsvc, bi_sc_clrsvc}});
}
