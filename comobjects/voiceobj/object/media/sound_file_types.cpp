#include "media/sound_file_types.h"

#include "voiceobj.h"

// The voice object's "play any" types: any wave file, or whatever the file is.
const char* SoundFileFormatText(long type) {
  if (type == SOUNDFILE_TYPE_WavePlayAny) return "wave";
  if (type == SOUNDFILE_TYPE_PlayAny) return "";
  return SoundFileFixedFormat(type);
}
