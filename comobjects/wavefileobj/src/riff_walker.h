// A RIFF file's chunk tree walked for its WAVE form and "fmt " chunk. The
// walk stops at the first failure with its message; what it found so far
// stays in the result.
#pragma once
#include <cstdint>
#include <string>

namespace wavefileobj {

struct WaveQuery {
  bool isWave = false;
  bool formatFound = false;
  int formatTag = 0;
  int channels = 0;
  uint32_t rate = 0;
  int bits = 0;
  uint32_t riffSize = 0;
};

// Containers nested deeper than this end the walk with a read error.
inline constexpr int kMaxChunkDepth = 16;

// Updates 'query' (its format only where a "fmt " chunk is read); "" on
// success, else the failure's message.
std::string WalkRiffFile(int fd, WaveQuery& query);

}  // namespace wavefileobj
