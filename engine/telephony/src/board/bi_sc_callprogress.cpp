// The voice builtins for call-progress parameters and results, speed and
// volume files, caller identification, and recording two time slots.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "board_builtins.h"
#include "dos_files.h"
#include "du_trace.h"
#include "du_voice.h"
#include "engine/log.h"
#include "engine/task.h"
#include "line_checks.h"

namespace {

// Connects scripts to the driver's call-analysis, speed and volume, caller-data and two-slot
// recording functions. A builtin checks its line, fills or fetches a fixed-size block, calls the
// driver, traces the code and returns it negated, so 0 means success. The two recording builtins
// instead end in record_two, which leaves the result or the wait to sc_finish. The parameter block
// and the pair of time slots are file-wide storage, so each use must fill them afresh before the
// driver call.
constexpr long kBadArgs = -12, kCannotOpen = -24, kTooLong = -47;
constexpr int kReadDenyWrite = 0x20, kWriteDenyWrite = 0x21;
constexpr std::size_t kCpbBytes = 128, kCarBytes = 28, kSvmtBytes = 21, kSvcbBytes = 120;
constexpr int kClidComplete = 256, kClidFrameType = 259;

// Shared by the two set-by-offset builtins and sc_CPB. Each clears it first, so no value carries
// over from an earlier call.
std::uint8_t g_cpb[kCpbBytes];

template <class Call>
void line_call(Call call) {
  if (unsigned line = sc_check_line(arg_int(0))) bi_ret_int(-call(line));
}

int set_cparm(unsigned line) {
  int code = du_setcparm(line, g_cpb);
  sc_api_trace(code, "setcparm(%u, &CPB)", line);
  return code;
}

void set_cpb(std::size_t width) {
  unsigned line = sc_check_line(arg_int(0));
  if (!line) return;
  long offset = arg_int(1);
  // The negative test must come first: as an unsigned number, -1 plus a width of 2 would wrap to 1
  // and pass. With a width of 2, offset 126 is the last one accepted, since 126 + 2 = 128.
  if (offset < 0 || static_cast<std::size_t>(offset) + width > kCpbBytes) return bi_error("227 Invalid offset");
  std::memset(g_cpb, 0, sizeof g_cpb);
  long value = arg_int(2);
  // Low byte first: 0x1234 at offset 10 stores 0x34 at 10 and 0x12 at 11. The whole block is sent,
  // with zeros everywhere else.
  g_cpb[offset] = static_cast<std::uint8_t>(value);
  if (width == 2) g_cpb[offset + 1] = static_cast<std::uint8_t>(value >> 8);
  bi_ret_int(-set_cparm(line));
}

void bi_sc_setcpb_word() { set_cpb(2); }
void bi_sc_setcpb_byte() { set_cpb(1); }

void bi_sc_cpb() {
  unsigned line = sc_check_line(arg_int(0));
  if (!line) return;
  // Cleared before the read so that a file shorter than 128 bytes is followed by zeros and not by
  // old parameters.
  std::memset(g_cpb, 0, sizeof g_cpb);
  int fd = io_open(arg_text(1), kReadDenyWrite);
  if (fd < 0) {
    bi_error("048 Cannot open, OS error %d", -fd);
    return bi_ret_int(kCannotOpen);
  }
  if (io_read(fd, g_cpb, kCpbBytes) <= 0) bi_error("330 Read error");
  io_close(fd);
  bi_ret_int(-set_cparm(line));
}

// The result block of the line's last call analysis; false after the result.
bool call_analysis(unsigned line, std::uint8_t* car) {
  std::memset(car, 0, kCarBytes);
  int code = du_getcar(line, car);
  sc_api_trace(code, "getcar(%u, &CAR)", line);
  if (code) bi_ret_int(-code);
  return code == 0;
}

void bi_sc_getcar() {
  std::uint8_t car[kCarBytes];
  if (unsigned line = sc_check_line(arg_int(0)); line && call_analysis(line, car)) bi_ret_int(car[0]);
}

void bi_sc_cardata() {
  // Item: its offset in the result block and whether it is a byte.
  struct Item {
    int offset;
    bool byte;
  };
  // A script's item number is the index here, so the order must not change. Items 0 to 12 follow
  // the block, item 13 goes back to the byte at offset 13, and item 14 is the word in the last two
  // of the 28 bytes.
  static constexpr Item kItems[] = {{0, true},   {1, true},   {2, false},  {4, false},  {6, false},
                                    {8, false},  {10, false}, {12, true},  {14, false}, {16, false},
                                    {18, false}, {20, false}, {22, false}, {13, true},  {26, false}};
  unsigned line = sc_check_line(arg_int(0));
  std::uint8_t car[kCarBytes];
  if (!line || !call_analysis(line, car)) return;
  long item = arg_int(1);
  if (item < 0 || item >= static_cast<long>(std::size(kItems))) {
    bi_error("231 Invalid parameter");
    return bi_ret_int(kBadArgs);
  }
  const Item& i = kItems[item];
  // Words are stored low byte first: 0x2C and 0x01 at offsets 2 and 3 make item 2 equal to 300.
  bi_ret_int(i.byte ? car[i.offset] : car[i.offset] | car[i.offset + 1] << 8);
}

// Exactly 'n' bytes of the file; false after the error and result.
bool read_exactly(std::uint8_t* out, std::size_t n, const char* openError, const char* readError) {
  int fd = io_open(arg_text(1), kReadDenyWrite);
  if (fd < 0) {
    bi_error(openError, -fd);
    bi_ret_int(kCannotOpen);
    return false;
  }
  int got = io_read(fd, out, static_cast<unsigned>(n));
  io_close(fd);
  // A longer file passes, since only its first n bytes are asked for. A shorter one must fail,
  // because the callers' tables are uninitialised and the rest would be sent as garbage.
  if (got == static_cast<int>(n)) return true;
  bi_error(readError, -got);
  bi_ret_int(kCannotOpen);
  return false;
}

void bi_sc_setsvmt() {
  unsigned line = sc_check_line(arg_int(0));
  std::uint8_t table[kSvmtBytes];
  if (!line || !read_exactly(table, sizeof table, "048 Cannot open, error %d", "330 Read error, error %d")) return;
  auto type = static_cast<unsigned>(arg_int(2)), reset = static_cast<unsigned>(arg_int(3));
  int code = du_dl_setsvmt(line, type, table, reset);
  sc_api_trace(code, "dl_setsvmt(%u, %u, &SVMT, %u)", line, type, reset);
  bi_ret_int(-code);
}

void bi_sc_setsvc() {
  unsigned line = sc_check_line(arg_int(0));
  std::uint8_t conditions[kSvcbBytes];
  if (!line ||
      !read_exactly(conditions, sizeof conditions, "048 Cannot open, OS error %d", "330 Read error, OS error %d"))
    return;
  int code = du_dl_setsvcond(line, conditions);
  sc_api_trace(code, "dl_setsvcond(%u)", line);
  bi_ret_int(-code);
}

void bi_sc_cid_data() {
  constexpr int kQuiet[] = {47, 48, 49};  // no caller data: reported with the Layer trace only
  unsigned line = sc_check_line(arg_int(0));
  if (!line) return;
  int item = static_cast<int>(arg_int(1));
  if (item == kClidComplete) {
    log_printf("Error: sc_CID_data(): CLIDINFO_CMPLT not supported\n");
    return bi_ret_int(kBadArgs);
  }
  unsigned char buffer[256] = {};
  int code = du_dl_gtextcallid(line, item, buffer);
  if (std::find(std::begin(kQuiet), std::end(kQuiet), code) == std::end(kQuiet))
    sc_api_trace(code, "dl_gtextcallid(%u, %d)", line, item);
  if (code) return bi_ret_int(-code);
  // This item is a single byte and not text, so it has to be answered before the buffer is read as
  // a string.
  if (item == kClidFrameType) return bi_ret_int(buffer[0]);
  // The bound of 255 ends the text even if the driver fills the buffer without a terminator.
  std::string text(reinterpret_cast<const char*>(buffer),
                   strnlen(reinterpret_cast<const char*>(buffer), sizeof buffer - 1));
  // Text that exceeds the engine's string limit is refused with -47, not cut.
  if (static_cast<long>(text.size()) > max_string_length()) return bi_ret_int(kTooLong);
  bi_ret_utf8(text);
}

// g_slotInfo points at this array permanently, so both recording builtins write their slots here
// before calling record_two. Being file-wide, it outlives the builtin's return.
std::int32_t g_slots[2];
SC_TSINFO g_slotInfo{2, g_slots};

void record_two(unsigned line, int fd, bool opened, long seconds, long silence, unsigned mode) {
  Rwb& rwb = sc_make_rwb(line, fd);
  // Both limits are narrowed to their fields: a silence of 260 becomes 4, and seconds wrap at
  // 65536.
  rwb.maxsec = static_cast<std::uint16_t>(seconds);
  rwb.maxsil = static_cast<std::uint8_t>(silence);
  g_slotInfo.sc_numts = 2;
  int code = du_recm(line, rwb, mode, &g_slotInfo);
  sc_rwb_trace(rwb, code, "recm(%u, &RWB, %u)", line, mode);
  // A handle supplied by the script is passed as -1, so that sc_finish does not close a file the
  // script still owns.
  sc_finish(line, code, opened ? fd : -1);
}

void bi_sc_record2() {
  if (g_call.argc < 6 || g_call.argc > 10) {
    bi_error("345 Must have 6 - 10 args");
    return bi_ret_int(kBadArgs);
  }
  unsigned line = sc_check_play_line(arg_int(0));
  if (!line) return;
  const char16_t* path = arg_text(5);
  int fd = -1;
  if (!io_exists(path)) {
    if ((fd = io_creat(path, 1)) < 0) {
      bi_error("043 Cannot create file, OS error %d", -fd);
      return bi_ret_int(kCannotOpen);
    }
    // Closed and opened again below, so that new and existing files go through the same open and
    // sharing mode.
    io_close(fd);
  }
  if ((fd = io_open(path, kWriteDenyWrite)) < 0) {
    bi_error("345 Cannot open, OS error %d", -fd);
    return bi_ret_int(kCannotOpen);
  }
  // The conditional yields a temporary string, and binding it to the reference keeps it alive to
  // the end of the function.
  const std::string& how = g_call.argc == 10 ? bi_arg_ansi(9) : std::string("t");
  if (!how.empty() && how[0] == 'a') {
    io_lseek(fd, 0, 2);
  } else if (how.empty() || how[0] == 't') {
    // The seek sets the point at which io_chsize cuts, so it must come first for the file to be
    // emptied.
    io_lseek(fd, 0, 0);
    io_chsize(fd);
  } else {
    bi_warning("346 unknown mode '%c'", how[0]);
  }
  for (int k = 0; k < 2; ++k) {
    // The arguments come in pairs: k = 0 reads numbers 1 and 2, k = 1 reads 3 and 4.
    int code = scb_xmit_slot(static_cast<int>(arg_int(1 + 2 * k)), static_cast<int>(arg_int(2 + 2 * k)), &g_slots[k]);
    if (code) {
      // The line has not taken over the file yet, so an early return has to close it here.
      io_close(fd);
      return bi_ret_int(-code);
    }
  }
  record_two(line, fd, true, arg_int(6, 20), arg_int(7, 5), static_cast<unsigned>(arg_int(8)));
}

void bi_sc_record2h() {
  if (g_call.argc < 4 || g_call.argc > 7) {
    bi_error("346 Must have 4 - 7 args");
    return bi_ret_int(kBadArgs);
  }
  unsigned line = sc_check_play_line(arg_int(0));
  if (!line) return;
  g_slots[0] = static_cast<std::int32_t>(arg_int(1));
  g_slots[1] = static_cast<std::int32_t>(arg_int(2));
  record_two(line, static_cast<int>(arg_int(3)), false, arg_int(4, 20), arg_int(5, 5),
             static_cast<unsigned>(arg_int(6)));
}

}  // namespace

void register_sc_callprogress_builtins() {
  bi_register({{Builtin::sc_setCPB_word, bi_sc_setcpb_word},
               {Builtin::sc_setCPB_byte, bi_sc_setcpb_byte},
               {Builtin::sc_CPB, bi_sc_cpb},
               {Builtin::sc_getcar, bi_sc_getcar},
               {Builtin::sc_cardata, bi_sc_cardata},
               {Builtin::sc_setsvmt, bi_sc_setsvmt},
               {Builtin::sc_setsvc, bi_sc_setsvc},
               {Builtin::sc_CID_data, bi_sc_cid_data},
               {Builtin::sc_record2, bi_sc_record2},
               {Builtin::sc_record2h, bi_sc_record2h}});
}
