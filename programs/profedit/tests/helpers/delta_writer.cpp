// Saves the change list again and again, for two profile texts in turn,
// until it is killed; prints "ready" once the first save is whole.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "change_list.h"
#include "platform/path.h"
#include "profile_files.h"

int main(int argc, char** argv) {
  std::string texts[2];
  if (argc < 2 || chdir(argv[1]) != 0 || !plat::ReadWholeFile("ProfileA.txt", texts[0]) ||
      !plat::ReadWholeFile("ProfileB.txt", texts[1]))
    return 2;
  for (unsigned i = 0;; ++i) {
    if (!plat::WriteFileAtomic(profedit::kProfileText, texts[i % 2]) || !profedit::CreateChangeList()) return 1;
    if (i == 0) {
      std::puts("ready");
      std::fflush(stdout);
    }
  }
}
