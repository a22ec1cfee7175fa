// Reference-count steps in a process of its own:
//   cycles <n>  hold one reference, make n add/release pairs, release the
//               last one; prints "final=<count> shutdowns=<k> mismatches=<m>"
//   addref      prints "count=<n>" after one Orvel_AddRef
//   abandon     takes the reference-count mutex and ends without releasing it
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/sync.h"
#include "velim/layer.h"

namespace {

int g_shutdowns = 0;

int Cycles(long n) {
  RegisterShutdownStep(ShutdownStep::ProfileStore, [] { ++g_shutdowns; });
  int mismatches = Orvel_AddRef() == 1 ? 0 : 1;
  for (long i = 0; i < n; ++i) {
    if (Orvel_AddRef() != 2) ++mismatches;
    if (Orvel_RelRef() != 1) ++mismatches;
  }
  long final = Orvel_RelRef();
  std::printf("final=%ld shutdowns=%d mismatches=%d\n", final, g_shutdowns, mismatches);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "cycles") == 0) return Cycles(std::atol(argv[2]));
  if (argc >= 2 && std::strcmp(argv[1], "addref") == 0) {
    std::printf("count=%ld\n", Orvel_AddRef());
    return 0;
  }
  if (argc >= 2 && std::strcmp(argv[1], "abandon") == 0) {
    HANDLE mutex = CreateMutex(nullptr, FALSE, "OrvelRelRef_Mutex");
    if (!mutex || WaitForSingleObject(mutex, 5000) != WAIT_OBJECT_0) return 2;
    std::printf("held\n");
    std::fflush(stdout);
    _exit(0);
  }
  return 1;
}
