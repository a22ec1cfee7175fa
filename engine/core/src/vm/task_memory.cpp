// Task memory: areas of whole cache lines cut in turn from 2 MB blocks, so
// that what one task makes lies together, and given back to one free list
// per size. The first block stays in small pages, so an engine of a few
// tasks holds no more than before; the later ones ask for a huge page. When
// every area has been given back, the blocks go back to the system.
#include "engine/task_memory.h"

#include <sys/mman.h>

#include <array>
#include <cstdint>
#include <mutex>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define TASK_MEMORY_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define TASK_MEMORY_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define TASK_MEMORY_POISON(p, n) ((void)(p), (void)(n))
#define TASK_MEMORY_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace task_memory {

namespace {

constexpr std::size_t kLine = 64;
constexpr std::size_t kBlock = std::size_t{2} << 20;
// Larger areas (a big program's variables or stack) come from the heap.
constexpr std::size_t kLargest = 64 * 1024;
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kGuard = kLine;  // a poisoned line after each area
#else
constexpr std::size_t kGuard = 0;
#endif

struct Arena {
  std::mutex lock;
  std::vector<void*> blocks;
  std::array<void*, kLargest / kLine> freeLists{};  // by lines - 1; a free area holds the next
  char* top = nullptr;
  char* end = nullptr;
  std::size_t live = 0;  // areas handed out
};

// Never destroyed: records given back by static destructors still find it.
Arena& arena() {
  static Arena* a = new Arena;
  return *a;
}

// A block aligned to its size, so that one huge page can hold it.
char* new_block(bool huge) {
  void* p = mmap(nullptr, 2 * kBlock, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  auto* start = static_cast<char*>(p);
  const std::size_t lead = (kBlock - reinterpret_cast<std::uintptr_t>(start) % kBlock) % kBlock;
  if (lead) munmap(start, lead);
  munmap(start + lead + kBlock, kBlock - lead);
  char* block = start + lead;
  if (huge) madvise(block, kBlock, MADV_HUGEPAGE);  // a refusal leaves small pages
  TASK_MEMORY_POISON(block, kBlock);
  return block;
}

void release_all(Arena& a) {
  for (void* b : a.blocks) {
    // Whatever the system maps here next must not find it poisoned.
    TASK_MEMORY_UNPOISON(b, kBlock);
    munmap(b, kBlock);
  }
  a.blocks.clear();
  a.freeLists.fill(nullptr);
  a.top = a.end = nullptr;
}

}  // namespace

std::size_t room(std::size_t bytes) { return ((bytes + kGuard + kLine - 1) / kLine + (bytes == 0)) * kLine; }

void* take(std::size_t bytes) {
  const std::size_t size = room(bytes);
  if (size > kLargest) return ::operator new(bytes, std::align_val_t{kLine});
  Arena& a = arena();
  std::lock_guard<std::mutex> hold(a.lock);
  void*& head = a.freeLists[size / kLine - 1];
  char* area;
  if (head) {
    area = static_cast<char*>(head);
    TASK_MEMORY_UNPOISON(area, sizeof(void*));
    head = *static_cast<void**>(head);
  } else {
    if (static_cast<std::size_t>(a.end - a.top) < size) {
      // The rest of the last block is left unused.
      a.blocks.reserve(a.blocks.size() + 1);
      a.top = new_block(!a.blocks.empty());
      a.end = a.top + kBlock;
      a.blocks.push_back(a.top);
    }
    area = a.top;
    a.top += size;
  }
  ++a.live;
  TASK_MEMORY_POISON(area, size);
  TASK_MEMORY_UNPOISON(area, bytes);
  return area;
}

void give_back(void* p, std::size_t bytes) noexcept {
  if (!p) return;
  const std::size_t size = room(bytes);
  if (size > kLargest) return ::operator delete(p, std::align_val_t{kLine});
  Arena& a = arena();
  std::lock_guard<std::mutex> hold(a.lock);
  if (--a.live == 0) return release_all(a);
  TASK_MEMORY_POISON(p, size);
  TASK_MEMORY_UNPOISON(p, sizeof(void*));
  void*& head = a.freeLists[size / kLine - 1];
  *static_cast<void**>(p) = head;
  TASK_MEMORY_POISON(p, sizeof(void*));
  head = p;
}

std::size_t blocks_held() {
  Arena& a = arena();
  std::lock_guard<std::mutex> hold(a.lock);
  return a.blocks.size();
}

}  // namespace task_memory
