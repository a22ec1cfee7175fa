/*
 * Descends recursively through a RIFF file and copies what it learns into the caller's WaveQuery.
 * Walk reads a chunk header and hands RIFF and LIST chunks to WalkContainer, which calls Walk
 * again for the children; other chunks go to ReadChunk. A non-empty string is a failure and
 * unwinds the whole recursion.
 */
#include "riff_walker.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace wavefileobj {

namespace {

constexpr int64_t kHeaderBytes = 8;
constexpr int64_t kFormTypeBytes = 4;
constexpr int64_t kMaxBodyRead = 256;

// The top byte is widened first because 0x80 or more shifted by 24 does not fit a signed int.
uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24; }
int Le16(const uint8_t* p) { return p[0] | p[1] << 8; }

class Walker {
 public:
  // Measuring the length moves the file position, which does no harm because pread takes its own
  // offset.
  Walker(int fd, WaveQuery& q) : fd_(fd), q_(q), length_(lseek(fd, 0, SEEK_END)) {}

  // The chunk at 'offset'; its stated size in *size.
  std::string Walk(int64_t offset, int depth, uint32_t* size) {
    if (depth > kMaxChunkDepth) return "Read error";
    uint8_t header[kHeaderBytes];
    if (!ReadAt(offset, header, kHeaderBytes)) return "Read error";
    *size = Le32(header + 4);
    // Children start at offset 12 or later, so offset 0 identifies the outermost chunk.
    const bool top = offset == 0;
    if (top && std::memcmp(header, "RIFF", 4) != 0) return "Not a multi-media file";
    if (std::memcmp(header, "RIFF", 4) == 0 || std::memcmp(header, "LIST", 4) == 0)
      return WalkContainer(offset, *size, depth);
    return ReadChunk(offset, header, *size);
  }

 private:
  bool ReadAt(int64_t offset, void* buffer, int64_t n) const {
    return pread(fd_, buffer, static_cast<size_t>(n), offset) == n;
  }

  std::string WalkContainer(int64_t offset, uint32_t size, int depth) {
    uint8_t form[kFormTypeBytes];
    if (!ReadAt(offset + kHeaderBytes, form, kFormTypeBytes)) return "Error reading FOURCC";
    // Must happen before the children are walked: ReadChunk ignores "fmt " until isWave is set.
    if (offset == 0 && std::memcmp(form, "WAVE", 4) == 0) {
      q_.isWave = true;
      q_.riffSize = size;
    }
    // An overstated container size is cut to the file's length, so the loop does not look for
    // children beyond it.
    const int64_t end = std::min(offset + size + kHeaderBytes, length_);
    int64_t child = offset + kHeaderBytes + kFormTypeBytes;
    // At least one child is tried, so a form without children ends in "Read error".
    do {
      uint32_t childSize = 0;
      std::string failure = Walk(child, depth + 1, &childSize);
      if (!failure.empty()) return failure;
      child += childSize + kHeaderBytes;
    } while (child < end - 1);
    return "";
  }

  std::string ReadChunk(int64_t offset, const uint8_t* header, uint32_t size) {
    // A stated size past the end of the file (a recording cut short) still
    // gives what the file holds of the body.
    const int64_t held = std::max<int64_t>(length_ - offset - kHeaderBytes, 0);
    // Zero-filled, so fields beyond a short body read as 0: a 14-byte "fmt " gives 0 bits.
    uint8_t body[kMaxBodyRead] = {};
    if (!ReadAt(offset + kHeaderBytes, body, std::min<int64_t>({size, kMaxBodyRead, held})))
      return "Failed to read chunk";
    if (q_.isWave && std::memcmp(header, "fmt ", 4) == 0) {
      q_.formatTag = Le16(body);
      q_.channels = Le16(body + 2);
      q_.rate = Le32(body + 4);
      q_.bits = Le16(body + 14);
      q_.formatFound = true;
    }
    return "";
  }

  int fd_;
  WaveQuery& q_;
  int64_t length_;
};

}  // namespace

std::string WalkRiffFile(int fd, WaveQuery& query) {
  uint32_t size = 0;
  return Walker(fd, query).Walk(0, 0, &size);
}

}  // namespace wavefileobj
