#include "memprobe.h"

#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

std::size_t PageSize() {
  static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return size;
}

// One byte of own memory through the kernel; false when the page refuses.
bool CopyOwnByte(void* to, const void* from, bool write) {
  iovec local{write ? const_cast<void*>(from) : to, 1};
  iovec remote{write ? to : const_cast<void*>(from), 1};
  ssize_t n = write ? process_vm_writev(getpid(), &local, 1, &remote, 1, 0)
                    : process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
  return n == 1;
}

// Calls fn(address) for one address in every page of [p, p + size).
template <class Fn>
bool EachPage(const void* p, std::size_t size, Fn fn) {
  auto at = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t end = at + size;
  while (at < end) {
    if (!fn(reinterpret_cast<void*>(at))) return false;
    at = (at / PageSize() + 1) * PageSize();
  }
  return true;
}

}  // namespace

bool MemReadable(const void* p, std::size_t size) {
  if (!p) return false;
  char byte;
  return EachPage(p, size, [&](void* at) { return CopyOwnByte(&byte, at, false); });
}

bool MemWritable(void* p, std::size_t size) {
  if (!p) return false;
  return EachPage(p, size, [](void* at) {
    char byte;
    return CopyOwnByte(&byte, at, false) && CopyOwnByte(at, &byte, true);
  });
}

bool ProbeStringLength(const char* s, std::size_t max, std::size_t* length) {
  if (!s) return false;
  std::size_t done = 0;
  while (done < max) {
    auto at = reinterpret_cast<std::uintptr_t>(s + done);
    std::size_t chunk = std::min(max - done, PageSize() - at % PageSize());
    if (!MemReadable(s + done, chunk)) return false;
    if (const void* nul = std::memchr(s + done, '\0', chunk)) {
      *length = static_cast<std::size_t>(static_cast<const char*>(nul) - s);
      return true;
    }
    done += chunk;
  }
  *length = max;
  return true;
}
