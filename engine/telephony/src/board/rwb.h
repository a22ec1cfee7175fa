// The R4 read/write block: what one play, record, digit collection or tone
// asks of a voice line. sc_make_rwb fills the engine's single block from the
// line's settings; the builtin completes it. Addresses are real pointers.
#pragma once
#include <cstdint>

struct Rwb {
  int filehndl = -1;
  char* xfer = nullptr;  // the caller's digit buffer
  std::uint16_t maxbyteh = 0, maxbyte = 0, maxsec = 0;
  std::uint8_t maxdtmf = 0;
  char termdtmf = 0;
  std::uint8_t maxsil = 0, loopsig = 0;
  const void* index = nullptr;  // index table of an indexed play, or a tone record
  std::uint8_t rwbflags = 0, rwbdata1 = 0, isxrwb = 0;
  std::uint16_t dtinit = 0, dtterm = 0;
  std::uint8_t intrdig = 0, maxnsil = 0;
  std::uint16_t toneon_cnt = 0, tonoff_cnt = 0;
  const std::uint16_t* toneon = nullptr;
  const std::uint16_t* tonoff = nullptr;
};

// rwbflags values.
constexpr std::uint8_t kRwbRecordBeep = 2, kRwbFirstDigitTime = 4, kRwbTypedDigits = 0x40;
// termdtmf: any digit ends the operation.
constexpr char kAnyDigit = '@';
