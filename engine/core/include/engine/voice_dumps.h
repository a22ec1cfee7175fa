// The Structs trace's dumps of termination tables, transfer tables and R4
// read/write blocks. The rows come as plain field values, so that the
// engine's tables and the board library's (laid out differently) share one
// writer.
#pragma once
#include <cstdint>

struct TptRow {
  unsigned type, termno, length, flags, data;
};

struct IottRow {
  unsigned type;
  long fhandle, offset, length;
  const void* bufp;
};

struct R4Rwb {
  std::uint16_t filehndl, xferoff, xferseg, maxbyteh, maxbyte, maxsec, maxdtmf;
  char termdtmf;
  std::uint16_t maxsil, loopsig, indexoff, indexseg, rwbflags, rwbdata1, amxterm, curpos, curposh, isxrwb, emsmode,
      dtinit, dtterm, intrdig, maxnsil, emsthrsh, trmdig_cnt, trmdig_ofs, trmdig_seg, toneon_cnt, toneon_ofs,
      toneon_seg, tonoff_cnt, tonoff_ofs, tonoff_seg;
};

constexpr int kDumpTptRows = 20, kDumpIottRows = 32;
// Row types of both tables.
constexpr unsigned kRowCont = 0x01, kRowEnd = 0x04, kRowUio = 0x10;

// Each writes its lines without the log's line stamps, up to the end row or
// 'count' rows; a termination table whose first row holds no condition
// writes nothing.
void dump_tpt_rows(const TptRow* rows, int count);
void dump_iott_rows(const IottRow* rows, int count);
void dump_rwb(const R4Rwb* block);

// Where a table's walk stops.
inline bool tpt_row_ends(unsigned type) { return (type & ~kRowUio) == kRowEnd; }
inline bool iott_row_ends(unsigned type) { return (type & kRowEnd) != 0; }
