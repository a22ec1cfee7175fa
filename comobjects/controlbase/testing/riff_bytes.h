// Little-endian RIFF pieces the controls' tests build their wave files from.
#pragma once
#include <cstdint>
#include <vector>

namespace rifftest {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& b, int v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

inline void Put32(Bytes& b, uint32_t v) {
  Put16(b, static_cast<int>(v & 0xFFFF));
  Put16(b, static_cast<int>(v >> 16));
}

// A chunk whose size field may differ from its body, for damaged files.
inline Bytes Chunk(const char* id, const Bytes& body, uint32_t statedSize) {
  Bytes c(id, id + 4);
  Put32(c, statedSize);
  c.insert(c.end(), body.begin(), body.end());
  return c;
}

inline Bytes Chunk(const char* id, const Bytes& body) { return Chunk(id, body, static_cast<uint32_t>(body.size())); }

}  // namespace rifftest
