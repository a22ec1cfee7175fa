// Guarded copies into caller buffers: every pointer is probed before use.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "memprobe.h"
#include "velim/errors.h"
#include "velim/ovglobal.h"

namespace {

// Sources are read to their terminator, however long.
constexpr std::size_t kAnyLength = SIZE_MAX / 2;

// Only for printing: the "%lx" in the messages needs an unsigned long, not a pointer.
unsigned long Addr(const void* p) {
  return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p));
}

}  // namespace

// Copies the whole string or nothing. Each failure is reported as a warning and returns false.
bool Ovstrcpy(char* dst, const char* src, int size) {
  std::size_t len = 0;
  if (!ProbeStringLength(src, kAnyLength, &len)) {
    ERRSTORE();
    Warn_(5, "Ovstrcpy(0x%lx, 0x%lx, %d): The source buffer is not valid.", Addr(dst), Addr(src),
          size);
    return false;
  }
  // The terminator counts, so "abc" needs a size of 4. Sizes of 0 or less are caught before the
  // cast, which would turn a negative one into a huge number.
  if (size <= 0 || len + 1 > static_cast<std::size_t>(size)) {
    ERRSTORE();
    Warn_(6,
          "Ovstrcpy(0x%lx, 0x%lx, %d): The string '%10.10s...' length=%d is too big to be copied "
          "to a destination buffer of size %d.",
          Addr(dst), Addr(src), size, src, static_cast<int>(len + 1), size);
    return false;
  }
  if (!MemWritable(dst, static_cast<std::size_t>(size))) {
    ERRSTORE();
    Warn_(7, "Ovstrcpy(0x%lx, 0x%lx, %d): The destination buffer is not valid for length=%d.",
          Addr(dst), Addr(src), size, size);
    return false;
  }
  std::memcpy(dst, src, len + 1);
  return true;
}

// Unlike Ovstrcpy, this cuts a long string and still returns true; the caller sees the cut by
// comparing needed with size. A size of 0 only asks for the length. With "abcdef" and size 4, four
// bytes are copied, the last is overwritten, and the result is "abc" with needed at 7.
bool OvCopyString(const char* src, char* dst, int size, int* needed) {
  std::size_t len = 0;
  if (!ProbeStringLength(src, kAnyLength, &len))
    return ERRSTORE(),
           Err_(1, "OvCopyString(0x%lx, 0x%lx, %d, 0x%lx): The source buffer is not valid.",
                Addr(src), Addr(dst), size, Addr(needed));
  *needed = static_cast<int>(len + 1);
  if (size <= 0) return true;
  // The full size is probed, not just the bytes to copy, because the last byte of the buffer is
  // written below even for a short string.
  if (!MemWritable(dst, static_cast<std::size_t>(size)))
    return ERRSTORE(), Err_(2,
                            "OvCopyString(0x%lx, 0x%lx, %d, 0x%lx): The destination buffer is not "
                            "valid for length=%d.",
                            Addr(src), Addr(dst), size, Addr(needed), size);
  std::size_t count = std::min(len + 1, static_cast<std::size_t>(size));
  std::memcpy(dst, src, count);
  dst[size - 1] = '\0';
  return true;
}

bool OvCopyBinary(const void* src, void* dst, int size, int* copied) {
  *copied = size;
  if (size <= 0) return true;
  const auto bytes = static_cast<std::size_t>(size);
  // On failure the comma expression stores the location first and then returns whatever Err_
  // returns.
  if (!MemReadable(src, bytes))
    return ERRSTORE(),
           Err_(9, "OvCopyBinary(0x%lx, 0x%lx, %d, 0x%lx): The source buffer is not valid.",
                Addr(src), Addr(dst), size, Addr(copied));
  if (!MemWritable(dst, bytes))
    return ERRSTORE(), Err_(10,
                            "OvCopyBinary(0x%lx, 0x%lx, %d, 0x%lx): The destination buffer is not "
                            "valid for length=%d.",
                            Addr(src), Addr(dst), size, Addr(copied), size);
  std::memcpy(dst, src, bytes);
  return true;
}
