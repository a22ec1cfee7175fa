// RIFF chunk search.
#include "riff.h"
#include <cstring>
#include <unistd.h>

namespace riff {

// Walks RIFF chunks by their headers and reads at given offsets. Find steps from chunk to chunk
// until id and form match, while ReadHead decodes a single header through ReadAt. The reads use
// pread, so the descriptor's own position stays where it was.
bool Find(int fd, long from, long limit, const char* id, const char* form, Chunk* out) {
  long pos = from;
  while (pos + 8 <= limit) {
    unsigned char head[12];
    const ssize_t got = ::pread(fd, head, sizeof head, pos);
    if (got < 8) return false;
    const uint32_t size = GetLE32(head + 4);
    // Chunks are padded to an even length: at pos 12 with size 5, the data starts at 20 and the
    // next chunk at 26.
    const long end = pos + 8 + static_cast<long>(size) + static_cast<long>(size & 1);
    const bool idMatches = std::memcmp(head, id, 4) == 0;
    const bool formMatches = form == nullptr || (got == 12 && std::memcmp(head + 8, form, 4) == 0);
    if (idMatches && formMatches) {
      std::memcpy(out->id, head, 4);
      out->size = size;
      out->dataPos = pos + 8;
      out->end = end;
      return true;
    }
    pos = end;
  }
  return false;
}

long ReadAt(int fd, long pos, void* buffer, long n) {
  long total = 0;
  while (total < n) {
    // pread may return less than asked, so the loop goes on until n bytes or the end of the file.
    const ssize_t got = ::pread(fd, static_cast<char*>(buffer) + total, static_cast<size_t>(n - total), pos + total);
    if (got < 0) return -1;
    if (got == 0) break;
    total += got;
  }
  return total;
}

long ReadHead(int fd, long pos, Chunk* out) {
  unsigned char head[8];
  const long got = ReadAt(fd, pos, head, sizeof head);
  // out is left untouched unless all 8 bytes were read.
  if (got != static_cast<long>(sizeof head)) return got;
  std::memcpy(out->id, head, 4);
  out->size = GetLE32(head + 4);
  out->dataPos = pos + 8;
  out->end = pos + 8 + static_cast<long>(out->size) + static_cast<long>(out->size & 1);
  return got;
}

}  // namespace riff
