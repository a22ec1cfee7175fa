// The wave format description exchanged with wave files and audio devices
// (the Windows WAVEFORMATEX record, 18 bytes packed as in RIFF files).
#pragma once
#include <cstdint>

#pragma pack(push, 1)
struct WAVEFORMATEX {
  uint16_t wFormatTag;
  uint16_t nChannels;
  uint32_t nSamplesPerSec;
  uint32_t nAvgBytesPerSec;
  uint16_t nBlockAlign;
  uint16_t wBitsPerSample;
  uint16_t cbSize;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18);

constexpr uint16_t WAVE_FORMAT_PCM = 1;
constexpr uint16_t WAVE_FORMAT_ALAW = 6;
constexpr uint16_t WAVE_FORMAT_MULAW = 7;
constexpr uint16_t WAVE_FORMAT_IMA_ADPCM = 17;
constexpr uint16_t WAVE_FORMAT_OKI_ADPCM = 23;
constexpr uint16_t WAVE_FORMAT_TRUESPEECH = 34;
constexpr uint16_t WAVE_FORMAT_GSM610 = 49;
