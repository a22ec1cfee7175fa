// The control's sound file type codes and the converter formats they stand for.
#pragma once
#include <optional>

#include "sndflcvt.h"

namespace soundcvtobj {

// Type 0 is a wave file whose header says its format.
std::optional<SndFlFormat> SoundFileType(int code);

}  // namespace soundcvtobj
