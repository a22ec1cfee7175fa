// The program's own fdatasync stands before the C library's, so the table
// module's syncs come here.
#include "sync_fault.h"

#include <dlfcn.h>
#include <errno.h>

#include <atomic>

namespace {
std::atomic<bool> g_failing{false};
}

void fail_syncs(bool on) { g_failing = on; }

extern "C" int fdatasync(int fd) {
  if (g_failing) {
    errno = EIO;
    return -1;
  }
  using Fn = int (*)(int);
  static const Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "fdatasync"));
  return real(fd);
}
