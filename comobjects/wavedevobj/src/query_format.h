// The format description a device is asked about: average byte rate and
// block alignment follow from the bits, channels and rate given.
#pragma once
#include "velim/waveformat.h"

namespace wavedevobj {

WAVEFORMATEX QueryFormatOf(long tag, long channels, long rate, long bits);

}  // namespace wavedevobj
