// The converter's working shapes: a file's wave format, a block of samples
// on its way through the steps, and the block's current format.
#pragma once
#include <cstdint>
#include <vector>

namespace sndcvt {

enum Tag : int { kTagPcm = 1, kTagALaw = 6, kTagMuLaw = 7, kTagOkiAdpcm = 23 };

// The 18 bytes of a wave "fmt " body.
struct WaveFormat {
  int tag = 0;
  int channels = 0;
  int64_t rate = 0;
  int64_t avgBytesPerSecond = 0;
  int blockAlign = 0;
  int bits = 0;
  int extraSize = 0;
};

// Values of a block: samples of a mono block, interleaved values of a
// stereo one, in the coding the format names.
struct Block {
  WaveFormat format;
  std::vector<uint8_t> bytes;
  int64_t values = 0;
};

}  // namespace sndcvt
