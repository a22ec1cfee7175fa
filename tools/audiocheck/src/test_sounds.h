// The audio formats the board check plays, and their test sounds.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "velim/enums.h"

struct BoardFormat {
  const char* name;  // printed as it stands, tabs included
  uint16_t dataFormat;
  uint32_t rate;     // DRT_ code
  uint16_t bits;
  uint8_t fill;      // the format's silence, for the short probe
  long soundBytes;
  CODING coding;     // the layer's coding of the same format
  long hz;
};

extern const BoardFormat kBoardFormats[];
extern const int kBoardFormatCount;

// About three seconds of a two-tone chime in the format, soundBytes long;
// empty when the layer cannot encode it.
std::vector<char> MakeTestSound(const BoardFormat& format);
