// Minimal RIFF chunk walking over a file descriptor, for wave files.
#pragma once
#include <cstdint>

namespace riff {

struct Chunk {
  char id[4];
  uint32_t size;   // as stored
  long dataPos;    // offset of the chunk's data
  long end;        // offset after the data and its pad byte
};

// Finds the chunk with id between from and limit (a "RIFF"/"LIST" chunk must
// also carry form, when form is non-null). False when there is none.
bool Find(int fd, long from, long limit, const char* id, const char* form, Chunk* out);

// Reads up to n bytes at pos: the bytes read (fewer at the end), or -1.
long ReadAt(int fd, long pos, void* buffer, long n);
// The 8-byte header of the chunk at pos (dataPos and end as Find gives
// them); the bytes of the header that could be read, 8 when whole.
long ReadHead(int fd, long pos, Chunk* out);

inline void PutLE32(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}

inline uint32_t GetLE32(const unsigned char* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

}  // namespace riff
