// ipfdump filename: the header and every directory slot of an indexed
// prompt file, with each prompt's comment.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "velim/ipfformat.h"

namespace {

constexpr const char* kProgram = "IPFDUMP";
constexpr std::size_t kMaxComment = 256;

// Flushes the listing first so that it comes out ahead of the message when both streams go to one
// place. Closes f, which the caller must not use again, and returns the exit code.
int ReadError(std::FILE* f) {
  std::fflush(stdout);
  std::fputs("ERROR: Reading input file\n", stderr);
  std::fclose(f);
  return 1;
}

// The directory size is worked out in long long, so a huge count from a damaged header does not
// overflow; four slots give 24 + 4 * 12 = 72.
void PrintHeader(const ipf::Header& h) {
  std::printf("Directory size  %8lld bytes\n", static_cast<long long>(ipf::kHeaderSize) +
                                                     ipf::kSlotSize * static_cast<long long>(h.maxPrompts));
  std::printf("Max prompts     %-8ld\n", long(h.maxPrompts));
  std::printf("Used prompts    %-8ld\n", long(h.usedPrompts));
  std::printf("Sampling rate   %-8ld Hz\n", long(h.samplingRate));
  std::printf("Bytes used      %-8ld\n", long(h.bytesUsed));
  // The step through 32 bits keeps a negative value at eight hex digits where long is wider.
  std::printf("Reserved1       0x%08lX\n", static_cast<unsigned long>(std::uint32_t(h.reserved1)));
  std::printf("Reserved2       0x%08lX\n\n", static_cast<unsigned long>(std::uint32_t(h.reserved2)));
  std::printf("\nPrompt    File    Size     Comment\nnumber    offset  bytes\n\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::fprintf(stderr, "\n%s\n\n", kProgram);
  if (argc != 2) {
    std::fprintf(stderr, "Use: %s filename\n", kProgram);
    return 1;
  }
  std::FILE* f = std::fopen(argv[1], "rb");
  if (!f) {
    std::fprintf(stderr, "%s: %s\n", argv[1], std::strerror(errno));
    return 1;
  }
  ipf::Header h;
  if (!ipf::ReadHeader(f, &h)) return ReadError(f);
  PrintHeader(h);
  // Slots count from 1; a count of zero or less prints the header alone.
  for (long k = 1; k <= h.maxPrompts; ++k) {
    ipf::Slot s;
    if (!ipf::ReadSlot(f, k, &s)) return ReadError(f);
    std::string comment;
    // Read before the slot's line is printed, so a failure leaves no line for that slot. This
    // covers empty slots with a comment offset too, though their comment is not shown.
    if (s.commentOffset != 0 && !ipf::ReadComment(f, s.commentOffset, kMaxComment, &comment))
      return ReadError(f);
    if (s.Empty())
      std::printf("[%04ld]     [Empty slot]\n", k);
    else
      std::printf("[%04ld]  %8ld %6ld    %s\n", k, long(s.offset), long(s.size), comment.c_str());
  }
  std::fclose(f);
  return 0;
}
