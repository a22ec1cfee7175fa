// Pointer probe: one byte of every page is copied with process_vm_readv from
// our own process, which reports unmapped pages instead of faulting.
#include "platform/debug.h"

#include <sys/uio.h>
#include <unistd.h>

#include <cstdint>

namespace plat {

bool IsReadable(const void* p, std::size_t size) {
  if (size == 0) return true;
  auto start = reinterpret_cast<std::uintptr_t>(p);
  if (!p || start + size < start) return false;
  const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
  const std::uintptr_t first = start / page, pages = (start + size - 1) / page - first + 1;
  constexpr std::size_t kBatch = 64;
  char sink[kBatch];
  for (std::uintptr_t done = 0; done < pages;) {
    iovec local[kBatch], remote[kBatch];
    std::size_t n = 0;
    for (; n < kBatch && done < pages; ++n, ++done) {
      std::uintptr_t addr = done == 0 ? start : (first + done) * page;
      local[n] = {&sink[n], 1};
      remote[n] = {reinterpret_cast<void*>(addr), 1};
    }
    if (process_vm_readv(getpid(), local, n, remote, n, 0) != ssize_t(n)) return false;
  }
  return true;
}

}  // namespace plat
