// make_regids <file>: writes the QEL declarations of every REGID, the
// numbers programs pass to the resource manager, from the device layer's
// table. The file is included inside a program's dec block.
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_regids <file>\n");
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  std::fprintf(out, "# Velim Resource Manager REGID definitions (written by the build).\n");
#define REGID_ROW(name, value) std::fprintf(out, "  const REGID_%s = %d;\n", #name, value);
#include "velim/regid_list.h"
#undef REGID_ROW
  return std::fclose(out) == 0 ? 0 : 1;
}
