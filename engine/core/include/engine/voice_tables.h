// The voice library's termination and transfer tables and the R4 read/write
// block of the telephony builtins, with the dumps the Structs trace writes
// of them into the log.
#pragma once
#include <cstdint>

struct DV_TPT {
  std::uint16_t tp_type;
  std::uint16_t tp_termno;
  std::uint16_t tp_length;
  std::uint16_t tp_flags;
  std::uint16_t tp_data;
  std::uint16_t rfu;
  DV_TPT* tp_nextp;
};

struct DX_IOTT {
  std::uint16_t io_type;
  std::uint16_t rfu;
  int io_fhandle;
  char* io_bufp;
  unsigned long io_offset;
  long io_length;
  DX_IOTT* io_nextp;
  DX_IOTT* io_prevp;
};

// Row types of both tables.
constexpr std::uint16_t IO_CONT = 0x01, IO_LINK = 0x02, IO_EOT = 0x04, IO_UIO = 0x10;

struct R4Rwb {
  std::uint16_t filehndl, xferoff, xferseg, maxbyteh, maxbyte, maxsec, maxdtmf;
  char termdtmf;
  std::uint16_t maxsil, loopsig, indexoff, indexseg, rwbflags, rwbdata1, amxterm, curpos, curposh, isxrwb,
      emsmode, dtinit, dtterm, intrdig, maxnsil, emsthrsh, trmdig_cnt, trmdig_ofs, trmdig_seg, toneon_cnt,
      toneon_ofs, toneon_seg, tonoff_cnt, tonoff_ofs, tonoff_seg;
};

// Each writes its lines without the log's line stamps; null writes nothing.
void dump_tpt(const DV_TPT* table);
void dump_iott(const DX_IOTT* table);
void dump_rwb(const R4Rwb* block);
