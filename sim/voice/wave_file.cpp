// RIFF chunks of Wave files.
#include "voice/wave_file.h"

#include <cstdint>
#include <cstring>

#include "voice/file_io.h"

namespace simboard {
namespace {

// The linear codings are not in the table: both share tag 0x0001 and are told apart by their bits.
struct TagRow {
  uint16_t tag;
  Coding coding;
};

// Wave format tags of the codings the board plays and records.
constexpr TagRow kTags[] = {
    {0x0006, Coding::Alaw},      {0x0007, Coding::Mulaw}, {0x0017, Coding::Adpcm},
    {0x0011, Coding::ImaAdpcm},  {0x0031, Coding::Gsm},   {0x0022, Coding::TrueSpeech},
    {0x0040, Coding::G721},      {0x0064, Coding::G726},
};

// The top byte is widened to unsigned before its shift, as 128 or more shifted by 24 does not fit
// an int.
uint32_t Le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

void Put32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void Put16(unsigned char* p, uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}

// A short read counts as failure. The descriptor's position is left moved, so callers seek before
// they read audio.
bool ReadAt(int fd, long at, void* buf, unsigned long n) {
  return fileio::Seek(fd, at, 0) == at && fileio::Read(fd, buf, n) == static_cast<long>(n);
}

// 'bits' matters only for linear audio; other tags are looked up whatever it is.
bool CodingOf(uint16_t tag, uint16_t bits, Coding* out) {
  if (tag == 0x0001) {
    if (bits != 8 && bits != 16) return false;
    *out = bits == 8 ? Coding::Linear8 : Coding::Linear16;
    return true;
  }
  for (const TagRow& r : kTags)
    if (r.tag == tag) return *out = r.coding, true;
  return false;
}

// Gives 0 for a coding without a tag.
uint16_t TagOf(Coding c) {
  if (c == Coding::Linear8 || c == Coding::Linear16) return 0x0001;
  for (const TagRow& r : kTags)
    if (r.coding == c) return r.tag;
  return 0;
}

}  // namespace

// Walks the chunks from the start until "data", skipping those it does not know. On failure *out
// may already hold part of the format.
bool ReadWaveHeader(int fd, long start, WaveData* out, std::string* why) {
  unsigned char riff[12];
  if (!ReadAt(fd, start, riff, sizeof riff) || std::memcmp(riff, "RIFF", 4) || std::memcmp(riff + 8, "WAVE", 4))
    return *why = "not a RIFF WAVE file", false;
  // The first chunk follows the 12 bytes of "RIFF", size and "WAVE".
  long at = start + 12;
  bool haveFormat = false;
  for (;;) {
    unsigned char chunk[8];
    if (!ReadAt(fd, at, chunk, sizeof chunk)) return *why = "no data chunk", false;
    uint32_t size = Le32(chunk + 4);
    if (!std::memcmp(chunk, "fmt ", 4)) {
      unsigned char fmt[16];
      // Only the 16 common bytes are read; a longer chunk's extra bytes are skipped by its size
      // below.
      if (size < 16 || !ReadAt(fd, at + 8, fmt, sizeof fmt)) return *why = "short fmt chunk", false;
      if (Le16(fmt + 2) != 1) return *why = "only mono files play on a channel", false;
      out->format.rate = static_cast<int>(Le32(fmt + 4));
      out->format.bits = Le16(fmt + 14);
      if (!CodingOf(Le16(fmt), out->format.bits, &out->format.coding))
        return *why = "format tag " + std::to_string(Le16(fmt)) + " is not played by the board", false;
      // These codings have no fixed number of bits per sample, so the header's field is ignored.
      if (out->format.coding == Coding::Gsm || out->format.coding == Coding::TrueSpeech) out->format.bits = 0;
      haveFormat = true;
    } else if (!std::memcmp(chunk, "data", 4)) {
      if (!haveFormat) return *why = "data chunk before fmt chunk", false;
      out->dataStart = at + 8;
      out->dataLength = static_cast<long>(size);
      long end = fileio::Length(fd);
      // A header may promise more than the file holds: with audio at 44, a size of 8000 and a file
      // of 5044 bytes, the length becomes 5000. When the file's length is not known, the header's
      // size stands.
      if (end >= 0 && out->dataStart + out->dataLength > end) out->dataLength = end - out->dataStart;
      return true;
    }
    // Chunks are padded to an even length, and the pad byte is not part of the size: a size of 5
    // moves on by 8 + 5 + 1 = 14.
    at += 8 + static_cast<long>(size) + (size & 1);
  }
}

bool WriteWaveHeader(int fd, long start, const AudioFormat& format, long dataLength) {
  unsigned char h[kWaveHeaderSize];
  std::memcpy(h, "RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes, hence 44 - 8 = 36 plus the audio: 8000 bytes
  // of audio give 8036.
  Put32(h + 4, static_cast<uint32_t>(36 + dataLength));
  std::memcpy(h + 8, "WAVEfmt ", 8);
  Put32(h + 16, 16);
  Put16(h + 20, TagOf(format.coding));
  Put16(h + 22, 1);
  Put32(h + 24, static_cast<uint32_t>(format.rate));
  Put32(h + 28, static_cast<uint32_t>(format.ByteRate()));
  // Bytes per mono sample: 2 for 16 bits, 1 for 8 bits and for codings below that.
  Put16(h + 32, static_cast<uint16_t>(format.bits >= 8 ? format.bits / 8 : 1));
  Put16(h + 34, static_cast<uint16_t>(format.bits));
  std::memcpy(h + 36, "data", 4);
  Put32(h + 40, static_cast<uint32_t>(dataLength));
  long here = fileio::Tell(fd);
  bool ok = fileio::Seek(fd, start, 0) == start && fileio::Write(fd, h, sizeof h) == kWaveHeaderSize;
  // A header rewritten after the audio puts the position back where it was. One written first
  // leaves it just behind the header, where the audio is to start.
  if (here >= 0 && here > start + kWaveHeaderSize) fileio::Seek(fd, here, 0);
  return ok;
}

}  // namespace simboard
