// Structure dumps of the Structs trace: one "@T" or "@S" line per field.
#include <cstdint>

#include "engine/log.h"
#include "engine/voice_tables.h"

namespace {

struct Name {
  unsigned value;
  const char* text;
};

// Flag combinations have entries of their own, because name_of compares whole values: 17 is 1 and
// 16 together.
const Name kTypes[] = {
    {1, "IO_CONT"}, {4, "IO_EOT"}, {16, "IO_UIO"}, {17, "IO_CONT | IO_UIO"}, {20, "IO_EOT | IO_UIO"}};
const Name kTermNos[] = {{1, "DX_MAXDTMF"}, {2, "DX_MAXSIL"},  {3, "DX_MAXNOSIL"}, {4, "DX_LCOFF"},
                         {5, "DX_IDDTIME"}, {6, "DX_MAXTIME"}, {7, "DX_DIGMASK"},  {12, "DX_TONE"}};
const Name kFlags[] = {{1, "TF_DIGMASK"}, {2, "TF_IDDTIME, RW_DELAY"}, {8, "TF_MAXSIL, TF_MAXNOSIL"},
                       {9, "TF_MAXDTMF"}, {11, "TF_LCOFF, TF_TONE"},   {0, "TF_MAXTIME"}};
const Name kData[] = {{1, "DX_TONEON"}, {0, "DX_TONEOFF"}};

// Looks for an exact match and does not split flags, so a combination without an entry gives
// "Unknown Type". The array size is deduced, so tables of different lengths share this function.
template <std::size_t N>
const char* name_of(const Name (&names)[N], unsigned v) {
  for (const Name& n : names)
    if (n.value == v) return n.text;
  return "Unknown Type";
}

// Rows of a table: without line stamps while it is written.
class Unstamped {
 public:
  // Remembers the former stamp state and restores it in the destructor, which also covers the
  // early returns in the dump functions. If stamps were already off, they stay off.
  Unstamped() : was_(log_set_stamp(false)) {}
  ~Unstamped() { log_set_stamp(was_); }

 private:
  bool was_;
};

void named_row(const char* field, unsigned v, const char* text) { log_printf("@T %10s  0x%04x  %s\n", field, v, text); }

}  // namespace

// Prints nothing for a table whose first row has no termination number. Fields that are zero are
// left out, so a row may consist of its TptNr line alone.
void dump_tpt_rows(const TptRow* rows, int count) {
  if (!rows || count <= 0 || rows[0].termno == 0) return;
  Unstamped quiet;
  for (int i = 0; i < count && i < kDumpTptRows; ++i) {
    const TptRow& r = rows[i];
    log_printf("@T %10s  %u\n", "TptNr", static_cast<unsigned>(i));
    if (r.type) named_row("tp_type", r.type, name_of(kTypes, r.type));
    if (r.termno) named_row("tp_termno", r.termno, name_of(kTermNos, r.termno));
    if (r.length) named_row("tp_length", r.length, "");
    if (r.flags) named_row("tp_flags", r.flags, name_of(kFlags, r.flags));
    if (r.data) named_row("tp_data", r.data, name_of(kData, r.data));
    // Tested after printing, so the row that ends the table is shown as well.
    if (tpt_row_ends(r.type)) return;
  }
}

// Prints zero fields too, unlike the TPT dump.
void dump_iott_rows(const IottRow* rows, int count) {
  if (!rows) return;
  Unstamped quiet;
  for (int i = 0; i < count && i < kDumpIottRows; ++i) {
    const IottRow& r = rows[i];
    log_printf("@T %10s  %u\n", "IottNr", static_cast<unsigned>(i));
    named_row("io_type", r.type, name_of(kTypes, r.type));
    log_printf("@T %10s  %04d  %s\n", "io_fhandle", static_cast<int>(r.fhandle), "");
    log_printf("@T %10s  %04d  %s\n", "io_offset", static_cast<int>(r.offset), "");
    log_printf("@T %10s  %04d  %s\n", "io_length", static_cast<int>(r.length), "");
    // The cast keeps the low 32 bits of the address: on a 64-bit system 0x7f0012345678 shows as
    // 0x12345678.
    named_row("io_bufp", static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(r.bufp)), "");
    if (iott_row_ends(r.type)) return;
  }
}

// Copies the rows into the neutral TptRow form so that dump_tpt_rows does the printing for both
// kinds of source. No length is passed: the table must contain an ending row or at least
// kDumpTptRows rows, or the loop reads past it.
void dump_tpt(const DV_TPT* table) {
  if (!table || table[0].tp_termno == 0) return;
  TptRow rows[kDumpTptRows];
  int n = 0;
  while (n < kDumpTptRows) {
    const DV_TPT& t = table[n];
    // The row is copied before the end test, so the ending row is part of the count.
    rows[n++] = {t.tp_type, t.tp_termno, t.tp_length, t.tp_flags, t.tp_data};
    if (tpt_row_ends(t.tp_type)) break;
  }
  dump_tpt_rows(rows, n);
}

// The same copy for IOTT rows, with the same demand on the table: an ending row or at least
// kDumpIottRows entries.
void dump_iott(const DX_IOTT* table) {
  if (!table) return;
  IottRow rows[kDumpIottRows];
  int n = 0;
  while (n < kDumpIottRows) {
    const DX_IOTT& t = table[n];
    rows[n++] = {t.io_type, t.io_fhandle, static_cast<long>(t.io_offset), t.io_length, t.io_bufp};
    if (iott_row_ends(t.io_type)) break;
  }
  dump_iott_rows(rows, n);
}

void dump_rwb(const R4Rwb* b) {
  if (!b) return;
  Unstamped quiet;
  // Two forms for the fields: count prints decimal, word prints hexadecimal with at least four
  // digits, so 10 appears as 10 or as 0x000a.
  auto count = [](const char* field, unsigned v) { log_printf("@S %10s  %u\n", field, v); };
  auto word = [](const char* field, unsigned v) { log_printf("@S %10s  0x%04x\n", field, v); };
  count("filehndl", b->filehndl);
  word("xferoff", b->xferoff);
  word("xferseg", b->xferseg);
  count("maxbyteh", b->maxbyteh);
  count("maxbyte", b->maxbyte);
  count("maxsec", b->maxsec);
  count("maxdtmf", b->maxdtmf);
  // No termination digit shows as nothing: a NUL would cut the line off.
  const char digit[2] = {b->termdtmf, '\0'};
  // Written out because the value is text. The three blanks put the name where the %10s of the
  // other lines would.
  log_printf("@S   termdtmf  %s\n", digit);
  count("maxsil", b->maxsil);
  count("loopsig", b->loopsig);
  word("indexoff", b->indexoff);
  word("indexseg", b->indexseg);
  word("rwbflags", b->rwbflags);
  count("rwbdata1", b->rwbdata1);
  count("amxterm", b->amxterm);
  count("curpos", b->curpos);
  count("curposh", b->curposh);
  count("isxrwb", b->isxrwb);
  count("emsmode", b->emsmode);
  count("dtinit", b->dtinit);
  count("dtterm", b->dtterm);
  count("intrdig", b->intrdig);
  count("maxnsil", b->maxnsil);
  count("emsthrsh", b->emsthrsh);
  count("trmdig_cnt", b->trmdig_cnt);
  word("trmdig_ofs", b->trmdig_ofs);
  word("trmdig_seg", b->trmdig_seg);
  count("toneon_cnt", b->toneon_cnt);
  word("toneon_ofs", b->toneon_ofs);
  word("toneon_seg", b->toneon_seg);
  count("tonoff_cnt", b->tonoff_cnt);
  word("tonoff_ofs", b->tonoff_ofs);
  word("tonoff_seg", b->tonoff_seg);
}
