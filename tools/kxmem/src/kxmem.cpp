// kxmem file[.KX]: a box with the sizes a compiled program takes when loaded.
// The frame is drawn with the box-drawing characters of the terminal's UTF-8.
#include <cstdio>
#include <cstring>
#include <string>

#include "kx/kxfile.h"
#include "platform/path.h"
#include "platform/text.h"

namespace {

constexpr const char* kProgram = "KXMEM";
// Applies to the name as typed, before ".KX" is added.
constexpr std::size_t kMaxName = 256;
// Columns between the two side borders. The rows in main are laid out to this width by hand, so
// changing one means changing the other.
constexpr int kInnerWidth = 40;

void Rule(const char* left, const char* right) {
  std::string line = left;
  // The line character takes several bytes in UTF-8, so it is appended as a string, once per
  // column.
  for (int i = 0; i < kInnerWidth; ++i) line += "─";
  std::printf("%s%s\n", line.c_str(), right);
}

}  // namespace

int main(int argc, char** argv) {
  std::fprintf(stderr, "%s\n\n", kProgram);
  if (argc != 2) {
    std::fprintf(stderr, "Usage: %s file\n", kProgram);
    return 1;
  }
  if (std::strlen(argv[1]) > kMaxName) {
    std::fprintf(stderr, "File name too long\n");
    return 1;
  }
  std::string path = argv[1];
  if (path.find('.') == std::string::npos) path += ".KX";
  CKxFile program;
  std::string onDisk = plat::ResolvePath(path);
  if (!program.Open(onDisk.empty() ? path : onDisk)) {
    std::printf("%s\n", program.GetLastErrorText());
    return 1;
  }
  const kx::KxHeader h = program.GetHeader();
  // Widened to unsigned long here so that the sums below are done in that type and fit %lu.
  const unsigned long vars = h.nrVars, arrays = h.nrArrays, depth = h.stackDepth, strings = h.stackStringSize;
  Rule("┌", "┐");
  std::printf("│ File          %18s       │\n", plat::Upper(path).c_str());
  Rule("├", "┤");
  std::printf("│ Number of vars          %8lu       │\n", vars);
  std::printf("│ Number of arrays        %8lu       │\n", arrays);
  std::printf("│ Stack depth             %8lu       │\n", depth);
  std::printf("│ Stack storage           %8lu bytes │\n", strings);
  Rule("├", "┤");
  std::printf("│ Code size  Y EMS /prog  %8lu bytes │\n", static_cast<unsigned long>(h.codeSize));
  // Each array and variable adds 4 bytes to the data area: 500 bytes with 2 arrays and 10
  // variables make 548.
  std::printf("│ Data size  Y EMS /task  %8lu bytes │\n", h.dataSize + 4 * (arrays + vars));
  // Each level of stack depth takes 12 bytes on top of the string storage: 1000 + 12 * 64 = 1768.
  std::printf("│ Stack size N EMS /task  %8lu bytes │\n", strings + 12 * depth);
  // Five bytes per array and two per variable: 5 * 2 + 2 * 10 = 30.
  std::printf("│ Table size N EMS /prog  %8lu bytes │\n", 5 * arrays + 2 * vars);
  Rule("└", "┘");
  return 0;
}
