// The program's own fdatasync stands before the C library's, so the table
// module's syncs come here.
#include "sync_fault.h"

#include <dlfcn.h>
#include <errno.h>

#include <atomic>

namespace {
std::atomic<bool> g_failing{false};
std::atomic<int> g_passing{0};
}  // namespace

void fail_syncs(bool on) {
  g_passing = 0;
  g_failing = on;
}

void fail_syncs_after(int passing) {
  g_passing = passing;
  g_failing = true;
}

extern "C" int fdatasync(int fd) {
  if (g_failing && g_passing-- <= 0) {
    errno = EIO;
    return -1;
  }
  using Fn = int (*)(int);
  static const Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "fdatasync"));
  return real(fd);
}
