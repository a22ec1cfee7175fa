// Shared value types of the speech-interface objects: the 18-byte wave
// format record, the sized data block, and the audio converter hook.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "com/unknown.h"
#include "platform/wintypes.h"

namespace sapi {

#pragma pack(push, 1)
struct WaveFormatEx {
  uint16_t wFormatTag;
  uint16_t nChannels;
  uint32_t nSamplesPerSec;
  uint32_t nAvgBytesPerSec;
  uint16_t nBlockAlign;
  uint16_t wBitsPerSample;
  uint16_t cbSize;
};
#pragma pack(pop)
static_assert(sizeof(WaveFormatEx) == 18);

constexpr uint16_t kWaveFormatPcm = 1;

struct SDATA {
  void* pData;
  DWORD dwSize;
};

// Turns the engine's 16-bit mono linear audio into another format; kept
// for one utterance and fed in order.
class AudioConverter {
 public:
  virtual ~AudioConverter() = default;
  virtual bool Convert(const int16_t* samples, std::size_t count, std::vector<uint8_t>* out) = 0;
};

// Makes converters from the engine's rate to 'to'; null when it cannot.
using ConverterFactory =
    std::function<std::unique_ptr<AudioConverter>(int fromRate, const WaveFormatEx& to)>;
// The layer converts only to 16-bit linear at the engine's rate by itself;
// the owner of a richer converter set installs it here.
void SetConverterFactory(ConverterFactory factory);
std::unique_ptr<AudioConverter> MakeConverter(int fromRate, const WaveFormatEx& to);

}  // namespace sapi
