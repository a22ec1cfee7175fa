// The registered wave format tags known by name, in the order they are
// searched (the first row of a tag names it).
#pragma once
#include <cstdint>
#include <string>

struct WaveTag {
  uint16_t tag;
  const char* name;
};

extern const WaveTag kWaveTags[];
extern const int kWaveTagCount;

// The first row's name for the tag; null when the tag has none.
const char* FindWaveTagName(uint16_t tag);
// The first row's name for the tag, or "0x%02X".
std::string WaveTagName(uint16_t tag);
// A known name compared exactly; false when there is none.
bool WaveTagByName(const std::string& name, uint16_t* tag);
