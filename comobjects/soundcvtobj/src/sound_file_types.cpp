/*
 * Maps a sound file type code to the converter's format by indexing a constant table, where a
 * row's position is its code, and answers no format for a code off either end.
 */
#include "sound_file_types.h"

#include <iterator>

namespace soundcvtobj {

namespace {

enum : int16_t { kPcm = 1, kALaw = 6, kMuLaw = 7, kOkiAdpcm = 23 };

struct TypeRow {
  int32_t kind;
  int16_t tag;
  int32_t rate;
  uint16_t bits;
};

// By type code, from 1.
constexpr TypeRow kTypes[] = {
    {SNDFL_RAW, kOkiAdpcm, 6000, 4},        {SNDFL_RAW, kOkiAdpcm, 8000, 4},
    {SNDFL_RAW, kMuLaw, 6000, 8},           {SNDFL_RAW, kMuLaw, 8000, 8},
    {SNDFL_RAW, kALaw, 6000, 8},            {SNDFL_RAW, kALaw, 8000, 8},
    {SNDFL_WAVE_KNOWN, kOkiAdpcm, 6000, 4}, {SNDFL_WAVE_KNOWN, kOkiAdpcm, 8000, 4},
    {SNDFL_WAVE_KNOWN, kMuLaw, 6000, 8},    {SNDFL_WAVE_KNOWN, kMuLaw, 8000, 8},
    {SNDFL_WAVE_KNOWN, kALaw, 6000, 8},     {SNDFL_WAVE_KNOWN, kALaw, 8000, 8},
    {SNDFL_WAVE_KNOWN, kPcm, 6000, 8},      {SNDFL_WAVE_KNOWN, kPcm, 8000, 8},
    {SNDFL_WAVE_KNOWN, kPcm, 11025, 8},     {SNDFL_WAVE_KNOWN, kPcm, 22050, 8},
    {SNDFL_WAVE_KNOWN, kPcm, 44100, 8},     {SNDFL_WAVE_KNOWN, kPcm, 6000, 16},
    {SNDFL_WAVE_KNOWN, kPcm, 8000, 16},     {SNDFL_WAVE_KNOWN, kPcm, 11025, 16},
    {SNDFL_WAVE_KNOWN, kPcm, 22050, 16},    {SNDFL_WAVE_KNOWN, kPcm, 44100, 16},
};

}  // namespace

// Codes 1 to 22 read row code - 1: 4 gives raw mu-law at 8000 Hz, 19 a 16-bit PCM wave at 8000 Hz.
// A row put in anywhere but at the end shifts the codes after it.
std::optional<SndFlFormat> SoundFileType(int code) {
  if (code == 0) return SndFlFormat{0, 0, 0, 0, SNDFL_WAVE_READ};
  if (code < 1 || code > static_cast<int>(std::size(kTypes))) return std::nullopt;
  const TypeRow& r = kTypes[code - 1];
  return SndFlFormat{r.tag, 1, r.bits, r.rate, r.kind};
}

}  // namespace soundcvtobj
