// Where task records and their areas (value stack, variables, what is known
// of their numbers) live: side by side, in blocks of one huge page each
// beyond the first. With thousands of runnable tasks a pass reaches every
// task's record and variables; from the ordinary heap these lay kilobytes
// apart in small pages, and nearly every step of a pass missed the
// processor's address cache as well as its data caches.
#pragma once
#include <cstddef>
#include <new>
#include <vector>

namespace task_memory {

// Room for 'bytes', aligned to a cache line; throws std::bad_alloc.
void* take(std::size_t bytes);
// Gives back what take gave for the same 'bytes'.
void give_back(void* p, std::size_t bytes) noexcept;
// The room an area of 'bytes' takes: whole cache lines (under the address
// sanitizer with a poisoned line after them).
std::size_t room(std::size_t bytes);
// Blocks held from the system (for tests).
std::size_t blocks_held();

template <class T>
struct Allocator {
  using value_type = T;
  Allocator() = default;
  template <class U>
  Allocator(const Allocator<U>&) {}
  T* allocate(std::size_t n) { return static_cast<T*>(take(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept { give_back(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const Allocator<U>&) const { return true; }
};

}  // namespace task_memory

template <class T>
using TaskVector = std::vector<T, task_memory::Allocator<T>>;
