// Saves the change list again and again, for two profile texts in turn,
// until it is killed. It tells each step of its saves on standard output,
// a line each: "complete" when a save's temporary is whole and waits for
// its rename, after which it reads one byte from standard input before
// going on; "saved" when a save is in place.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "change_list.h"
#include "platform/path.h"
#include "profile_files.h"

namespace {

void Tell(const char* step) {
  std::puts(step);
  std::fflush(stdout);
}

void HoldBeforeRename(const std::string&) {
  Tell("complete");
  char go = 0;
  if (read(STDIN_FILENO, &go, 1) != 1) _exit(3);
}

}  // namespace

int main(int argc, char** argv) {
  std::string texts[2];
  if (argc < 2 || chdir(argv[1]) != 0 || !plat::ReadWholeFile("ProfileA.txt", texts[0]) ||
      !plat::ReadWholeFile("ProfileB.txt", texts[1]))
    return 2;
  plat::SetAtomicWriteHook(HoldBeforeRename);
  for (unsigned i = 0;; ++i) {
    if (!plat::WriteFileAtomic(profedit::kProfileText, texts[i % 2])) return 1;
    Tell("saved");
    if (!profedit::CreateChangeList()) return 1;
    Tell("saved");
  }
}
