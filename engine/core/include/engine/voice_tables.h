// The voice library's termination and transfer tables, with the dumps the
// Structs trace writes of them into the log.
#pragma once
#include <cstdint>

#include "engine/voice_dumps.h"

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
constexpr std::uint16_t IO_CONT = kRowCont, IO_LINK = 0x02, IO_EOT = kRowEnd, IO_UIO = kRowUio;

// Each writes its lines without the log's line stamps; null writes nothing.
void dump_tpt(const DV_TPT* table);
void dump_iott(const DX_IOTT* table);
