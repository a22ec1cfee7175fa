// The sound file converter's one export: converts a raw or RIFF/WAVE sound
// file into another coding and rate in one call. Conversions of a process
// run one at a time.
#pragma once
#include <cstdint>

#pragma pack(push, 1)
// A file's format as the caller gives it; 14 bytes, no padding.
struct SndFlFormat {
  int16_t formatTag;       // 1 PCM, 6 A-law, 7 mu-law, 23 OKI ADPCM, 0 unknown
  int16_t channels;        // read from a wave input, otherwise ignored
  uint16_t bitsPerSample;  // 4, 8 or 16
  int32_t sampleRate;
  int32_t fileKind;        // SndFlFileKind
};
#pragma pack(pop)
static_assert(sizeof(SndFlFormat) == 14);

enum SndFlFileKind : int32_t {
  SNDFL_WAVE_READ = 1,   // input: a wave file whose header is read
  SNDFL_RAW = 2,         // no header
  SNDFL_WAVE_KNOWN = 3,  // a wave file of known format (output: header written)
};

enum SndFlResult : int {
  SNDFL_OK = 1,
  SNDFL_NO_MEMORY = 2,
  SNDFL_UNSUPPORTED = 3,
  SNDFL_INPUT_KIND = 4,
  SNDFL_NEGATIVE_LENGTH = 5,
  SNDFL_CREATE_OUTPUT = 6,
  SNDFL_OPEN_INPUT = 7,
  SNDFL_REOPEN_OUTPUT = 8,
  SNDFL_READ = 9,
  SNDFL_WRITE = 10,
  SNDFL_NOT_RIFF = 11,
  SNDFL_NOT_WAVE = 12,
};

extern "C" __attribute__((visibility("default"))) int SndFlCvt(const char* inputPath, SndFlFormat* input, const char* outputPath,
                                                       const SndFlFormat* output);
