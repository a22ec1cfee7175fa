// Wave file headers as the voice library reads and writes them: mono files
// whose audio it can pace (PCM, G.711, ADPCM and the pass-through codings).
#pragma once
#include <string>

#include "voice/format.h"

namespace simboard {

struct WaveData {
  AudioFormat format;
  long dataStart = 0;   // file offset of the audio
  long dataLength = 0;  // bytes of audio
};

// Reads the header of the Wave file at the descriptor's offset 'start';
// false with the reason when it is not a mono Wave file of a known coding.
bool ReadWaveHeader(int fd, long start, WaveData* out, std::string* why);
// Writes a 44-byte header at 'start' for 'dataLength' bytes of 'format'.
bool WriteWaveHeader(int fd, long start, const AudioFormat& format, long dataLength);
constexpr long kWaveHeaderSize = 44;

}  // namespace simboard
