/*
 * Maps sound file type numbers to fixed format strings and expands a stop-tone setting. A string
 * gives container, sample rate, bits per sample, coding and channels, so type 9 is
 * "wave,8000,8,mulaw,mono".
 */
#include "comobject/sound_file_formats.h"

namespace {

struct FixedSoundFormat {
  long type;
  const char* text;
};

// By the SOUNDFILE_TYPE values, from Vox24K (0) to WaveGSM610_8k (28).
constexpr FixedSoundFormat kFixedSoundFormats[] = {
    {0, "vox,6000,4,adpcm,mono"},     {1, "vox,8000,4,adpcm,mono"},     {2, "vox,6000,8,mulaw,mono"},
    {3, "vox,8000,8,mulaw,mono"},     {4, "wave,6000,8,linear,mono"},   {5, "wave,8000,8,linear,mono"},
    {6, "wave,11025,8,linear,mono"},  {7, "wave,22050,8,linear,mono"},  {8, "wave,6000,8,mulaw,mono"},
    {9, "wave,8000,8,mulaw,mono"},    {10, "wave,11025,8,mulaw,mono"},  {11, "wave,22050,8,mulaw,mono"},
    {12, "wave,6000,8,alaw,mono"},    {13, "wave,8000,8,alaw,mono"},    {14, "wave,11025,8,alaw,mono"},
    {15, "wave,22050,8,alaw,mono"},   {16, "wave,6000,4,adpcm,mono"},   {17, "wave,8000,4,adpcm,mono"},
    {22, "vox,6000,8,alaw,mono"},     {23, "vox,8000,8,alaw,mono"},     {24, "wave,8000,4,g721,mono"},
    {25, "wave,8000,4,g726,mono"},    {26, "wave,8000,4,tsp,mono"},     {27, "wave,8000,4,ima,mono"},
    {28, "wave,8000,4,gsm610,mono"},
};

constexpr const char* kEveryKey = "01234567890*#";

}  // namespace

const char* SoundFileFixedFormat(long type) {
  for (const FixedSoundFormat& f : kFixedSoundFormats)
    if (f.type == type) return f.text;
  // Types 18 to 21 have no entry; like numbers outside 0 to 28 they give null, which callers need
  // to handle.
  return nullptr;
}

// Just a lone "+" becomes all twelve keys; "+5" or an empty string is returned unchanged.
std::string DeviceStopTones(const std::string& stopTones) { return stopTones == "+" ? kEveryKey : stopTones; }
