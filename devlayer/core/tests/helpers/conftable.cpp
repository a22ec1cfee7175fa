// Conference-table steps in a process of its own:
//   read <techtype> <index>   prints "slot=<n>"
//   save <techtype> <index> <slot>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "velim/conftable.h"

int main(int argc, char** argv) {
  if (argc < 4) return 1;
  auto tech = static_cast<TECHTYPE>(std::atoi(argv[2]));
  int index = std::atoi(argv[3]);
  if (std::strcmp(argv[1], "read") == 0) {
    int slot = 0;
    if (!ReadConfTableSlot(tech, index, &slot)) return 2;
    std::printf("slot=%d\n", slot);
    return 0;
  }
  if (std::strcmp(argv[1], "save") == 0 && argc >= 5)
    return SaveConfTableSlot(tech, index, std::atoi(argv[4])) ? 0 : 2;
  return 1;
}
