/*
 * Finds the "fmt " chunk of a RIFF file and prints its fields to the stream given by Out().
 * ShowWaveFileFormat opens the file and hands WalkChunks a descriptor, the file size and the name.
 * The walk visits the chunks in file order and keeps the containers it is inside on a stack
 * instead of recursing. A short read goes through ReadError to standard error and ends the walk
 * with false.
 */
#include "file_format.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fileio.h"
#include "output.h"
#include "platform/error.h"
#include "platform/fileio.h"
#include "platform/sync.h"
#include "riff.h"
#include "velim/waveformat.h"
#include "wave_tags.h"

namespace {

constexpr long kMaxChunkData = 32768;
constexpr long kFormatBytes = 16;

// A RIFF or LIST chunk still being walked; the innermost one is at the back of the stack.
struct Container {
  long next;  // offset of the next sub-chunk
  long end;
};

struct Walk {
  int fd;
  long fileSize;
  const char* name;
};

// Returns false in every case so that callers can return the call itself. A negative got is
// printed as 0.
bool ReadError(const Walk& w, long wanted, long got, long pos) {
  std::fprintf(stderr, "Read error Bytes=%ld BytesRead=%ld Pos=%ld FileSize=%ld\n", wanted, std::max(got, 0L), pos,
               w.fileSize);
  return false;
}

uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// The caller must pass at least kFormatBytes bytes, because the fields up to offset 15 are read
// without a check.
void ShowFormat(const char* name, const unsigned char* data, long size) {
  FILE* out = Out();
  const uint16_t tag = Le16(data), channels = Le16(data + 2);
  std::fprintf(out, "\nWave format of file %s:\n", name);
  const std::string tagName = WaveTagName(tag);
  // A tag without a known name comes back as hex text, so this line is left out and only the Tag
  // line shows it.
  if (!tagName.starts_with("0x")) std::fprintf(out, "  Encoding type       %s\n", tagName.c_str());
  std::fprintf(out, "  Tag                 0x%04X\n", tag);
  const std::string chans = channels == 1 ? "Mono" : channels == 2 ? "Stereo" : std::to_string(channels);
  std::fprintf(out, "  Channels            %s\n", chans.c_str());
  std::fprintf(out, "  Samples/sec         %ld\n", static_cast<long>(riff::GetLE32(data + 4)));
  std::fprintf(out, "  Avg Bytes/sec       %ld\n", static_cast<long>(riff::GetLE32(data + 8)));
  std::fprintf(out, "  Block Align         %u\n", Le16(data + 12));
  std::fprintf(out, "  BitsPerSample       %u\n", Le16(data + 14));
  if (size >= 20) std::fprintf(out, "  Extended bytes    %u\n", Le16(data + 18));
}

bool IsContainer(const riff::Chunk& c) {
  return std::memcmp(c.id, "RIFF", 4) == 0 || std::memcmp(c.id, "LIST", 4) == 0;
}

// Reads the container's form type and queues its sub-chunks.
bool Enter(const Walk& w, long pos, const riff::Chunk& c, std::vector<Container>& stack, char* form) {
  const long got = riff::ReadAt(w.fd, pos + 8, form, 4);
  if (got != 4) return ReadError(w, 4, got, pos + 8);
  // The chunk size counts the four form bytes, so the end is measured from pos + 8 while the first
  // sub-chunk is at pos + 12. Size 36 at pos 0 gives next 12 and end 44, or the file size if that
  // is smaller.
  stack.push_back({pos + 12, std::min(pos + 8 + static_cast<long>(c.size), w.fileSize)});
  return true;
}

bool WalkChunks(const Walk& w) {
  riff::Chunk chunk{};
  long got = riff::ReadHead(w.fd, 0, &chunk);
  if (got != 8) return ReadError(w, 8, got, 0);
  if (std::memcmp(chunk.id, "RIFF", 4) != 0) {
    std::fprintf(stderr, "'%s' is not a multi-media format file\n", w.name);
    // Not an error for the exit code: the message is given and the run goes on.
    return true;
  }
  std::vector<Container> stack;
  char form[4];
  if (!Enter(w, 0, chunk, stack, form)) return false;
  // Decided once from the outermost form, since entering a LIST overwrites form.
  const bool wave = std::memcmp(form, "WAVE", 4) == 0;
  std::vector<unsigned char> data;
  while (!stack.empty()) {
    Container& top = stack.back();
    if (top.next >= top.end - 1) {
      stack.pop_back();
      continue;
    }
    const long pos = top.next;
    got = riff::ReadHead(w.fd, pos, &chunk);
    if (got != 8) return ReadError(w, 8, got, pos);
    // Must come before Enter, whose push_back can reallocate the stack and leave top dangling. It
    // steps over the whole chunk even when only kMaxChunkData bytes of it are read.
    top.next = pos + 8 + static_cast<long>(chunk.size);
    if (IsContainer(chunk)) {
      if (!Enter(w, pos, chunk, stack, form)) return false;
      continue;
    }
    const long want = std::min(static_cast<long>(chunk.size), kMaxChunkData);
    data.resize(static_cast<size_t>(want));
    got = riff::ReadAt(w.fd, pos + 8, data.data(), want);
    if (got != want) return ReadError(w, want, got, pos + 8);
    if (wave && std::memcmp(chunk.id, "fmt ", 4) == 0) {
      if (want < kFormatBytes) return ReadError(w, kFormatBytes, want, pos + 8);
      ShowFormat(w.name, data.data(), want);
      return true;
    }
  }
  // No "fmt " chunk in a wave file, or another form than WAVE, ends here without any output.
  return true;
}

}  // namespace

bool ShowWaveFileFormat(const char* fileName) {
  HANDLE file = CreateFile(fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "%s: %s\n", fileName, plat::WinErrorText(GetLastError()).c_str());
    return false;
  }
  const int fd = plat::HandleFd(file);
  const Walk w{fd, fileio::Size(fd), fileName};
  const bool ok = WalkChunks(w);
  CloseHandle(file);
  return ok;
}
