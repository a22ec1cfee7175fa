/*
 * Checks that memory can be read or written before it is used, with null counting as neither. The
 * string probe goes page by page, so it does not need the pages after the terminator to be
 * readable.
 */
#include "memprobe.h"

#include "platform/debug.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

std::size_t PageSize() {
  static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return size;
}

}  // namespace

bool MemReadable(const void* p, std::size_t size) { return p && plat::IsReadable(p, size); }

bool MemWritable(void* p, std::size_t size) { return p && plat::IsWritable(p, size); }

bool ProbeStringLength(const char* s, std::size_t max, std::size_t* length) {
  if (!s) return false;
  std::size_t done = 0;
  while (done < max) {
    auto at = reinterpret_cast<std::uintptr_t>(s + done);
    // With 4096-byte pages, a start 4090 bytes into a page and a max of 20, the chunks are 6 and
    // 14 bytes.
    std::size_t chunk = std::min(max - done, PageSize() - at % PageSize());
    if (!MemReadable(s + done, chunk)) return false;
    if (const void* nul = std::memchr(s + done, '\0', chunk)) {
      *length = static_cast<std::size_t>(static_cast<const char*>(nul) - s);
      return true;
    }
    done += chunk;
  }
  *length = max;
  // Finding no terminator within max still succeeds, with *length equal to max.
  return true;
}
