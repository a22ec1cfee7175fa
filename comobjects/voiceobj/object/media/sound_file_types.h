// What each sound file type tells the file-format strategy, and the stop
// tones the media members hand the device.
#pragma once
#include "comobject/sound_file_formats.h"

#include <string>

// Positions and lengths of plays go to the streams in tenths of a second.
constexpr long kTenthsPerSecond = 10;

// The format text of a sound file type ("" lets the file decide); null for
// a value that is no sound file type.
const char* SoundFileFormatText(long type);
