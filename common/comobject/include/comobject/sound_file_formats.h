// What the objects' sound file types (their SOUNDFILE_TYPE enumerations)
// tell the file-format strategy, and the stop tones their members hand the
// devices.
#pragma once
#include <string>

// The format text of a type with a fixed format (0 to 17 and 22 to 28);
// null for any other value, the "play any" types 20 and 21 included, whose
// meaning each object decides.
const char* SoundFileFixedFormat(long type);

// Stop tones as the device takes them: "+" stands for every key.
std::string DeviceStopTones(const std::string& stopTones);
