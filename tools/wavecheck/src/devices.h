// The wave devices: their list, the known tags, and which formats a device
// takes directly and through the mapper.
#pragma once
#include <cstdint>
#include <vector>

struct FormatDef {
  uint16_t tag;
  uint16_t channels;
  uint32_t rate;
  uint16_t bits;
};

// False after an error message (exit code 1).
bool ListWaveDevices(bool details);
void ListTagNames();
bool TestFormats(unsigned deviceId, bool standard, const std::vector<FormatDef>& custom);
