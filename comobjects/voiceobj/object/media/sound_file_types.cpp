#include "media/sound_file_types.h"

#include "voiceobj.h"

namespace {

struct SoundFileFormat {
  SOUNDFILE_TYPE type;
  const char* text;
};

constexpr SoundFileFormat kSoundFileFormats[] = {
    {SOUNDFILE_TYPE_Vox24K, "vox,6000,4,adpcm,mono"},
    {SOUNDFILE_TYPE_Vox32K, "vox,8000,4,adpcm,mono"},
    {SOUNDFILE_TYPE_Vox48K, "vox,6000,8,mulaw,mono"},
    {SOUNDFILE_TYPE_Vox64K, "vox,8000,8,mulaw,mono"},
    {SOUNDFILE_TYPE_WavePCM6K, "wave,6000,8,linear,mono"},
    {SOUNDFILE_TYPE_WavePCM8K, "wave,8000,8,linear,mono"},
    {SOUNDFILE_TYPE_WavePCM11K, "wave,11025,8,linear,mono"},
    {SOUNDFILE_TYPE_WavePCM22K, "wave,22050,8,linear,mono"},
    {SOUNDFILE_TYPE_WaveMuLaw6K, "wave,6000,8,mulaw,mono"},
    {SOUNDFILE_TYPE_WaveMuLaw8K, "wave,8000,8,mulaw,mono"},
    {SOUNDFILE_TYPE_WaveMuLaw11K, "wave,11025,8,mulaw,mono"},
    {SOUNDFILE_TYPE_WaveMuLaw22K, "wave,22050,8,mulaw,mono"},
    {SOUNDFILE_TYPE_WaveALaw6K, "wave,6000,8,alaw,mono"},
    {SOUNDFILE_TYPE_WaveALaw8K, "wave,8000,8,alaw,mono"},
    {SOUNDFILE_TYPE_WaveALaw11K, "wave,11025,8,alaw,mono"},
    {SOUNDFILE_TYPE_WaveALaw22K, "wave,22050,8,alaw,mono"},
    {SOUNDFILE_TYPE_WaveDialogic6K, "wave,6000,4,adpcm,mono"},
    {SOUNDFILE_TYPE_WaveDialogic8K, "wave,8000,4,adpcm,mono"},
    {SOUNDFILE_TYPE_WavePlayAny, "wave"},
    {SOUNDFILE_TYPE_PlayAny, ""},
    {SOUNDFILE_TYPE_VoxAlaw48K, "vox,6000,8,alaw,mono"},
    {SOUNDFILE_TYPE_VoxAlaw64K, "vox,8000,8,alaw,mono"},
    {SOUNDFILE_TYPE_WaveG721, "wave,8000,4,g721,mono"},
    {SOUNDFILE_TYPE_WaveG726, "wave,8000,4,g726,mono"},
    {SOUNDFILE_TYPE_WaveTrueSpeech8k, "wave,8000,4,tsp,mono"},
    {SOUNDFILE_TYPE_WaveImaADPCM8k, "wave,8000,4,ima,mono"},
    {SOUNDFILE_TYPE_WaveGSM610_8k, "wave,8000,4,gsm610,mono"},
};

constexpr const char* kEveryKey = "01234567890*#";

}  // namespace

const char* SoundFileFormatText(long type) {
  for (const SoundFileFormat& f : kSoundFileFormats)
    if (f.type == type) return f.text;
  return nullptr;
}

std::string DeviceStopTones(const std::string& stopTones) { return stopTones == "+" ? kEveryKey : stopTones; }
