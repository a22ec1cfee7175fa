/*
 * Builds the wave format record for a device query from four loose numbers, narrowing them to
 * their field widths first, so the derived values always agree with the stored ones.
 */
#include "query_format.h"

#include <cstdint>

namespace wavedevobj {

WAVEFORMATEX QueryFormatOf(long tag, long channels, long rate, long bits) {
  WAVEFORMATEX f{};
  f.wFormatTag = static_cast<uint16_t>(tag);
  f.nChannels = static_cast<uint16_t>(channels);
  f.nSamplesPerSec = static_cast<uint32_t>(rate);
  f.wBitsPerSample = static_cast<uint16_t>(bits);
  const int64_t frameBits = int64_t{f.wBitsPerSample} * f.nChannels;
  f.nAvgBytesPerSec = static_cast<uint32_t>(frameBits * f.nSamplesPerSec / 8);
  // Frames under one byte still get an alignment of 1: 4-bit mono gives 4 / 8 = 0, raised to 1.
  f.nBlockAlign = static_cast<uint16_t>(frameBits / 8 == 0 ? 1 : frameBits / 8);
  f.cbSize = 0;
  return f;
}

}  // namespace wavedevobj
