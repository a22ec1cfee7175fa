/*
 * Grows an area of 16-bit characters, held in heap_ while small and in pages_ from
 * kReserveFromBytes on; the contents are kept, but pointers taken before a call may go stale.
 */
#include "engine/string_area.h"

#include <cstring>

void StringArea::grow(std::size_t n) {
  if (n <= size_) return;
  const std::size_t bytes = n * sizeof(char16_t);
  if (bytes < kReserveFromBytes) {
    heap_.resize(n);
    chars_ = heap_.data();
  } else if (pages_.Data()) {
    pages_.Grow(bytes);
    chars_ = static_cast<char16_t*>(pages_.Data());
  } else {
    plat::ReservedPages pages(bytes);
    if (size_) std::memcpy(pages.Data(), chars_, size_ * sizeof(char16_t));
    pages_ = std::move(pages);
    heap_ = {};
    chars_ = static_cast<char16_t*>(pages_.Data());
  }
  size_ = n;
}
