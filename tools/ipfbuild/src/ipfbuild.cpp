// ipfbuild listfile IPFile [n] [-s<sample rate>]: copies the listed audio
// files, unchanged, into one indexed prompt file and prints what it stored.
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "listfile.h"
#include "velim/ipfformat.h"
#include "platform/process.h"

namespace {

constexpr const char* kProgram = "IPFBUILD";
// Buffer size for copying audio and for writing zeros.
constexpr std::size_t kChunk = 4096;

// The names point into argv. A maxPrompts of 0 means that Run sizes the directory from the number
// of prompts in the list.
struct Options {
  const char* listFile = nullptr;
  const char* ipfFile = nullptr;
  long maxPrompts = 0;
  long rate = ipf::kDefaultSamplingRate;
};

bool ParseRate(const char* arg, long* rate) {
  if (std::strncmp(arg, "-s", 2) != 0) return false;
  *rate = std::atol(arg + 2);
  // atol gives 0 for text that is not a number, so this refuses such a rate along with zero and
  // negative ones.
  return *rate >= 1;
}

// A single extra argument may be the count or the rate, told apart by the -s prefix. With both,
// the count must come first.
bool ParseArgs(int argc, char** argv, Options* o) {
  if (argc < 3 || argc > 5) return false;
  o->listFile = argv[1];
  o->ipfFile = argv[2];
  if (argc == 4) {
    if (std::strncmp(argv[3], "-s", 2) == 0) return ParseRate(argv[3], &o->rate);
    o->maxPrompts = std::atol(argv[3]);
  } else if (argc == 5) {
    o->maxPrompts = std::atol(argv[3]);
    return ParseRate(argv[4], &o->rate);
  }
  return true;
}

// Failures after the prompt file exists: Fatal ends at once and leaves the
// file; Abort deletes it.
enum class Outcome { Ok, Abort, Fatal };

// Returns what follows the last backslash, slash or colon, so C:\snd\a.wav gives a.wav. The result
// points into the given path and is valid as long as that string is unchanged.
const char* BaseName(const std::string& path) {
  const char* name = path.c_str();
  for (const char* p = name; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  return name;
}

// Fills the file in an order that needs the prompt count first: zeros at the front, then for each
// prompt its audio and comment at the end and its slot at the front, and the header last. It
// borrows the options and both files, which must outlive it; main closes them.
class Builder {
 public:
  Builder(const Options& o, std::FILE* list, std::FILE* out) : o_(o), list_(list), out_(out) {}

  Outcome Run();

 private:
  bool Append(const void* bytes, std::size_t n);
  Outcome AppendZeros(long n);
  Outcome AddPrompt(long k, const PromptLine& line);
  Outcome WriteHeader();
  Outcome Fatal(const char* text) {
    std::fputs(text, stderr);
    return Outcome::Fatal;
  }

  const Options& o_;
  std::FILE* list_;
  std::FILE* out_;
  // count_ is the number of prompts stored, n_ the number the directory has room for.
  long count_ = 0;
  long n_ = 0;
  std::int64_t bytesUsed_ = 0;
  bool appendFailed_ = false;
};

// Seeks to the end each time because AddPrompt's slot write leaves the position in the front part.
// The flush makes a full disk show up at this write rather than at a later one.
bool Builder::Append(const void* bytes, std::size_t n) {
  if (std::fseek(out_, 0, SEEK_END) != 0) {
    std::fputs("\nFATAL ERROR: Seek to end-of-file\n", stderr);
    return false;
  }
  if (std::fwrite(bytes, 1, n, out_) != n || std::fflush(out_) != 0) {
    std::fprintf(stderr, "\nFATAL ERROR: Failed write to '%s'\n", o_.ipfFile);
    return false;
  }
  return true;
}

// Writes in pieces of at most kChunk: 10000 bytes go out as 4096, 4096 and 1808.
Outcome Builder::AppendZeros(long n) {
  static const char zeros[kChunk] = {};
  while (n > 0) {
    std::size_t chunk = n > long(kChunk) ? kChunk : std::size_t(n);
    if (!Append(zeros, chunk)) return Outcome::Fatal;
    n -= long(chunk);
  }
  return Outcome::Ok;
}

// The slot is written after the audio and comment, so it refers to data already in the file. Every
// way out after the open closes the audio file.
Outcome Builder::AddPrompt(long k, const PromptLine& line) {
  std::FILE* audio = std::fopen(line.path.c_str(), "rb");
  if (!audio) {
    std::fprintf(stderr, "ERROR: Cannot open prompt file '%s'\n", line.path.c_str());
    return Outcome::Abort;
  }
  if (std::fseek(out_, 0, SEEK_END) != 0) return std::fclose(audio), Fatal("\nFATAL ERROR: Seek to end-of-file\n");
  const long offset = std::ftell(out_);
  long size = 0;
  if (std::fseek(audio, 0, SEEK_END) == 0) size = std::ftell(audio);
  std::rewind(audio);
  // Offsets and sizes are signed 32-bit: the file must stay below 2 GiB.
  if (size < 0 || std::int64_t(offset) + size + std::int64_t(line.comment.size()) + 1 > INT32_MAX) {
    std::fputs("ERROR: Prompt file would exceed 2 GB\n", stderr);
    std::fclose(audio);
    return Outcome::Abort;
  }
  // Counts audio bytes alone; comments and the directory are not included.
  bytesUsed_ += size;
  char buf[kChunk];
  for (;;) {
    std::size_t got = std::fread(buf, 1, sizeof buf, audio);
    if (std::ferror(audio)) {
      std::fprintf(stderr, "ERROR: Reading '%s'\n", line.path.c_str());
      std::fclose(audio);
      return Outcome::Abort;
    }
    if (got > 0 && !Append(buf, got)) return std::fclose(audio), Outcome::Fatal;
    // A short read that is not an error is the end of the file. A file of exactly 4096 bytes takes
    // a second read, which returns 0 and ends the loop here.
    if (got < sizeof buf) break;
  }
  // The position is at the end of the file here, even for an empty audio file, because of the seek
  // made before offset was taken.
  const long commentOffset = std::ftell(out_);
  // The extra byte is the terminating NUL, so a prompt without a comment still stores one byte;
  // the size check above allows for it.
  if (!Append(line.comment.c_str(), line.comment.size() + 1)) return std::fclose(audio), Outcome::Fatal;
  std::uint8_t slot[ipf::kSlotSize];
  ipf::EncodeSlot({std::int32_t(offset), std::int32_t(size), std::int32_t(commentOffset)}, slot);
  if (std::fseek(out_, ipf::SlotPosition(k), SEEK_SET) != 0 || std::ftell(out_) != ipf::SlotPosition(k)) {
    std::fputs("ERROR: Seeking directory entry\n", stderr);
    std::fclose(audio);
    return Outcome::Abort;
  }
  if (std::fwrite(slot, 1, sizeof slot, out_) != sizeof slot || std::fflush(out_) != 0) {
    std::fputs("ERROR: Writing directory entry\n", stderr);
    std::fclose(audio);
    return Outcome::Abort;
  }
  std::fclose(audio);
  std::printf("[%04ld]  %8ld %6ld    %-24s   %s\n", k, offset, size, BaseName(line.path),
              line.comment.c_str());
  ++count_;
  return Outcome::Ok;
}

// Runs after the last prompt because the prompt count and byte total are known only then. Until
// this write the front of the file holds the zeros from AppendZeros.
Outcome Builder::WriteHeader() {
  ipf::Header h;
  h.maxPrompts = std::int32_t(n_);
  h.samplingRate = std::int32_t(o_.rate);
  h.usedPrompts = std::int32_t(count_);
  h.bytesUsed = std::int32_t(bytesUsed_);
  std::uint8_t raw[ipf::kHeaderSize];
  ipf::EncodeHeader(h, raw);
  if (std::fseek(out_, 0, SEEK_SET) != 0) {
    std::fputs("ERROR: Seeking back to header\n", stderr);
    return Outcome::Abort;
  }
  if (std::fwrite(raw, 1, sizeof raw, out_) != sizeof raw || std::fflush(out_) != 0) {
    std::fputs("ERROR: Writing header\n", stderr);
    return Outcome::Abort;
  }
  return Outcome::Ok;
}

// Reads the list twice: the first pass counts the prompts, since the directory's size must be
// fixed before the first audio byte can be placed, and the second copies them.
Outcome Builder::Run() {
  PromptLine line;
  long lines = 0;
  for (PromptListReader first(list_); first.Next(&line);) ++lines;
  std::clearerr(list_);
  if (std::fseek(list_, 0, SEEK_SET) != 0) {
    std::fprintf(stderr, "Error rewinding '%s'\n", o_.listFile);
    return Outcome::Abort;
  }
  n_ = o_.maxPrompts == 0 ? lines : o_.maxPrompts;
  // Also refuses a negative maxPrompts, since lines is never below zero.
  if (lines > n_) {
    std::fprintf(stderr, "ERROR: More files (%ld) than max prompts (%ld)\n", lines, n_);
    return Outcome::Abort;
  }
  // Divides the room by the slot size instead of multiplying n_, so the test itself cannot
  // overflow.
  if (n_ > (INT32_MAX - ipf::kHeaderSize) / ipf::kSlotSize) {
    std::fputs("ERROR: Prompt file would exceed 2 GB\n", stderr);
    return Outcome::Abort;
  }
  if (Outcome r = AppendZeros(ipf::DirectoryBytes(n_)); r != Outcome::Ok) return r;
  std::printf("\nPrompt    File    Size     File           Comment\nnumber    offset  bytes\n\n");
  PromptListReader second(list_);
  // Prompts are numbered from 1. When n_ is larger than lines, the slots left over keep their
  // zeros.
  for (long k = 1; k <= lines && second.Next(&line); ++k)
    if (Outcome r = AddPrompt(k, line); r != Outcome::Ok) return r;
  return WriteHeader();
}

}  // namespace

int main(int argc, char** argv) {
  plat::IgnoreFileSizeSignal();
  std::fprintf(stderr, "%s v5.0\n\n", kProgram);
  Options o;
  if (!ParseArgs(argc, argv, &o)) {
    std::fprintf(stderr, "Usage: %s listfile IPFile [n] [-s<sample rate>]\n", kProgram);
    return 1;
  }
  std::FILE* list = std::fopen(o.listFile, "rb");
  if (!list) {
    std::fprintf(stderr, "Error opening '%s'\n", o.listFile);
    return 1;
  }
  std::FILE* out = std::fopen(o.ipfFile, "w+b");
  if (!out) {
    std::fprintf(stderr, "%s: %s\n", o.ipfFile, std::strerror(errno));
    std::fclose(list);
    return 1;
  }
  Outcome result = Builder(o, list, out).Run();
  std::fclose(list);
  // Pushes out the listing before a closing message goes to stderr, so the two appear in order.
  std::fflush(stdout);
  if (result == Outcome::Fatal) {
    std::fclose(out);
    return 1;
  }
  if (result == Outcome::Abort) {
    std::fprintf(stderr, "\n%s aborted.\n", kProgram);
    // Closed before it is removed, since some systems refuse to delete an open file.
    std::fclose(out);
    std::remove(o.ipfFile);
    return 1;
  }
  if (std::fclose(out) != 0) {
    std::fprintf(stderr, "\nFATAL ERROR: Failed write to '%s'\n", o.ipfFile);
    return 1;
  }
  return 0;
}
