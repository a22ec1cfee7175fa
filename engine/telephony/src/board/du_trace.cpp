/*
 * Formats the trace lines of the board adapter and sends them to the log and the console. The
 * public functions take printf arguments and fall into three paths: du_trace writes its own line,
 * the reports for builtins share report(), and the two call-control traces share
 * call_control_trace(). The Layer and Structs switches and the task's error setting are read on
 * each call, so they take effect at once. The only state kept here is the call-control board type,
 * which must be set before a call is traced because GlobalCall silences that path.
 */
#include "du_trace.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

#include "du_xlat.h"
#include "engine/builtins.h"
#include "engine/console.h"
#include "engine/log.h"
#include "engine/task.h"
#include "engine/text.h"
#include "engine/trace.h"
#include "engine/voice_dumps.h"
#include "rwb.h"
#include "vendor/isdn.h"
#include "vendor/voice.h"
#include "platform/text.h"

namespace {

int g_ccBoardType = 0;

std::string call_text(const char* fmt, va_list ap) { return plat::PrintfV(fmt, ap); }

// The text is passed along even when the format has no place for it, so one helper serves both
// kinds of suffix.
std::string printed(const char* fmt, int result, const char* text = "") { return plat::Printf(fmt, result, text); }

bool wanted(int result) { return trace_layer_on() || (result != 0 && task_errors_on()); }

void to_console(const std::string& line, int result) {
  console().write_line(u16(line.c_str()), result != 0 ? kAttrError : kAttrNormal);
}

// The reports of the builtins: the error first (none without 'error'),
// then the trace line when the Layer trace is on; 'dump' runs between log
// and console.
template <class Dump>
void report(int result, const char* error, const char* logSuffix, const char* consoleSuffix, const char* fmt,
            va_list ap, Dump dump) {
  // The arguments can be walked only once, so the text is made up front and then used for both the
  // log and the console.
  std::string text = call_text(fmt, ap);
  // The error is reported whether or not the trace is on; only the lines after it depend on the
  // Layer switch.
  if (result != 0 && error) bi_error(error, result, "");
  const bool traced = trace_layer_on();
  if (traced) log_printf("@T %s%s\n", text.c_str(), result != 0 ? printed(logSuffix, result).c_str() : "");
  dump(traced);
  if (traced) to_console(text + (result != 0 ? printed(consoleSuffix, result) : ""), result);
}

// The address 0x12345678 gives the offset 0x5678 and the segment 0x1234. Anything above 32 bits is
// dropped, so the pair is for display and cannot be turned back into a pointer.
std::uint16_t low(const void* p) { return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(p)); }
std::uint16_t high(const void* p) { return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(p) >> 16); }

// The block as scripts lay it out: each address an offset and a segment
// word of its low 32 bits.
R4Rwb r4_block(const Rwb& b) {
  // Starts from zeros, so a field without a counterpart in the block shows as 0 instead of stray
  // memory.
  R4Rwb r{};
  r.filehndl = static_cast<std::uint16_t>(b.filehndl);
  r.xferoff = low(b.xfer);
  r.xferseg = high(b.xfer);
  r.maxbyteh = b.maxbyteh;
  r.maxbyte = b.maxbyte;
  r.maxsec = b.maxsec;
  r.maxdtmf = b.maxdtmf;
  r.termdtmf = b.termdtmf;
  r.maxsil = b.maxsil;
  r.loopsig = b.loopsig;
  r.indexoff = low(b.index);
  r.indexseg = high(b.index);
  r.rwbflags = b.rwbflags;
  r.rwbdata1 = b.rwbdata1;
  r.isxrwb = b.isxrwb;
  r.dtinit = b.dtinit;
  r.dtterm = b.dtterm;
  r.intrdig = b.intrdig;
  r.maxnsil = b.maxnsil;
  r.toneon_cnt = b.toneon_cnt;
  r.toneon_ofs = low(b.toneon);
  r.toneon_seg = high(b.toneon);
  r.tonoff_cnt = b.tonoff_cnt;
  r.tonoff_ofs = low(b.tonoff);
  r.tonoff_seg = high(b.tonoff);
  return r;
}

// Copies both tables into plain rows for the dump. A row is copied before its end mark is tested,
// so the last row is shown too, and the row limit stops the walk if no end mark turns up.
void dump_tables(const DX_IOTT* iott, const DV_TPT* tpt) {
  if (iott) {
    IottRow rows[kDumpIottRows];
    int n = 0;
    while (n < kDumpIottRows) {
      const DX_IOTT& t = iott[n];
      rows[n++] = {t.io_type, t.io_fhandle, t.io_offset, t.io_length, t.io_bufp};
      if (iott_row_ends(t.io_type)) break;
    }
    dump_iott_rows(rows, n);
  }
  // A first row without a termination number is an empty table, for which nothing is printed.
  if (tpt && tpt[0].tp_termno) {
    TptRow rows[kDumpTptRows];
    int n = 0;
    while (n < kDumpTptRows) {
      const DV_TPT& t = tpt[n];
      rows[n++] = {t.tp_type, t.tp_termno, t.tp_length, t.tp_flags, t.tp_data};
      if (tpt_row_ends(t.tp_type)) break;
    }
    dump_tpt_rows(rows, n);
  }
}

// The library's text for the line device's last cause; empty when it has none.
std::string cause_text(int linedev) {
  char* msg = nullptr;
  if (cc_ResultMsg(linedev, cc_CauseValue(linedev), &msg) != 0 || !msg) return "";
  return msg;
}

void call_control_trace(int result, long handle, bool isCrn, const char* fmt, va_list ap) {
  // GlobalCall calls are traced in the device layer, so a line here would show them twice.
  if (g_ccBoardType == kCcBoardGlobalCall || !wanted(result)) return;
  std::string line = "@T " + call_text(fmt, ap);
  if (result != 0 && handle > 0) {
    int linedev = static_cast<int>(handle);
    // A line device is used as it is; a call reference is first turned into its line device. If
    // that fails, the line carries the result code without a cause text.
    const bool known = !isCrn || cc_CRN2LineDev(handle, &linedev) == 0;
    line += printed(" = %d %s", result, known ? cause_text(linedev).c_str() : "");
  } else {
    line += printed(" = %d", result);
  }
  log_printf("%s\n", line.c_str());
  to_console(line, result);
}

}  // namespace

void du_trace(int result, const char* fmt, ...) {
  // Left before any formatting, so an untraced success costs only the test of the switches.
  if (!wanted(result)) return;
  va_list ap;
  va_start(ap, fmt);
  std::string text = call_text(fmt, ap);
  va_end(ap);
  std::string suffix;
  // A code that carries the kRawCode flag is shown twice, whole and then in hex without the flag,
  // so that the library's own number can be read off.
  if (result & kRawCode) {
    char buf[64];
    std::snprintf(buf, sizeof buf, " = %d (Raw=0x%x) ", result, static_cast<unsigned>(result & ~kRawCode));
    suffix = buf;
  } else if (result != 0) {
    suffix = printed(" = %d", result);
  }
  // A success is written as " = 0" in the log, while the console shows the bare call.
  log_printf("@T %s%s\n", text.c_str(), suffix.empty() ? " = 0" : suffix.c_str());
  to_console(text + suffix, result);
}

void sc_api_trace(int result, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  report(result, "112 API error %d %s", " = %d %s", " = %d %s", fmt, ap, [](bool) {});
  va_end(ap);
}

void sc_rwb_trace(const Rwb& rwb, int result, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  report(result, "112 Error %d %s", " = %d = %s", " = %d", fmt, ap, [&](bool) {
    // The flag for the Layer trace is ignored here: the block is dumped with the Structs trace
    // alone, unlike the tables in du_io_trace, which need both.
    if (!trace_structs_on()) return;
    R4Rwb block = r4_block(rwb);
    dump_rwb(&block);
  });
  va_end(ap);
}

void du_io_trace(const DX_IOTT* iott, const DV_TPT* tpt, int result, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  // The builtin that started the operation reports its failure.
  report(result, nullptr, " = %d = %s", " = %d", fmt, ap, [&](bool traced) {
    if (traced && trace_structs_on()) dump_tables(iott, tpt);
  });
  va_end(ap);
}

void du_set_cc_board_type(int type) { g_ccBoardType = type; }
int du_cc_board_type() { return g_ccBoardType; }

void du_trace_line(int result, int linedev, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  call_control_trace(result, linedev, false, fmt, ap);
  va_end(ap);
}

void du_trace_crn(int result, long crn, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  call_control_trace(result, crn, true, fmt, ap);
  va_end(ap);
}
