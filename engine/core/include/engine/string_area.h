// A task's string area: the texts of its value stack. A large area is
// reserved as address space and the system supplies its pages as the task
// first reaches them, so a task costs the texts it holds rather than the
// room it may use; an area of a few pages or less lives on the heap, since a
// reservation takes whole pages.
#pragma once
#include <cstddef>
#include <vector>

#include "platform/memory.h"

class StringArea {
 public:
  char16_t* data() { return chars_; }
  const char16_t* data() const { return chars_; }
  std::size_t size() const { return size_; }
  // Room for at least n characters, zero where new; what is held stays.
  // Throws std::bad_alloc.
  void grow(std::size_t n);

 private:
  static constexpr std::size_t kReserveFromBytes = 16384;

  std::vector<char16_t> heap_;
  plat::ReservedPages pages_;
  char16_t* chars_ = nullptr;
  std::size_t size_ = 0;
};
