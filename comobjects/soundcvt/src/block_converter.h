// One conversion's block step: decodes a block to unsigned 8-bit mono,
// changes its rate and encodes it, keeping the coder and rate states from
// block to block.
#pragma once
#include <cstdint>
#include <vector>

#include "adpcm_coder.h"
#include "rate_converter.h"
#include "sample_format.h"

namespace sndcvt {

class BlockConverter {
 public:
  // 'frames' counts sample frames (one value per channel each) of 'data',
  // which holds at least bits x channels x frames / 8 bytes. On success
  // 'out' holds the block in the output format. A result code of SndFlCvt.
  int ConvertBlock(const uint8_t* data, int64_t frames, const WaveFormat& in, const WaveFormat& out,
                   Block& result);

 private:
  void Decode(Block& b, const WaveFormat& out);
  bool ChangeRate(Block& b, const WaveFormat& out);
  void Encode(Block& b, const WaveFormat& out);

  AdpcmState decoder_;
  AdpcmState encoder_;
  RateState rate_;
};

// Bytes that 'values' values of 'bits' bits fill, a partial byte dropped.
inline int64_t BytesOf(int bits, int64_t values) { return bits * values / 8; }

}  // namespace sndcvt
