// Pointer probes: one byte of every page is copied with process_vm_readv
// (and back with process_vm_writev) within our own process, which reports
// unmapped or read-only pages instead of faulting.
#include "platform/debug.h"

#include <pthread.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

namespace plat {

namespace {

// The process id, asked for once (and again in a child of fork): probes are
// many, and each would otherwise cost a system call more.
std::atomic<pid_t> g_self{0};

pid_t Self() {
  static const int registered = ::pthread_atfork(nullptr, nullptr, [] { g_self = ::getpid(); });
  (void)registered;
  pid_t self = g_self.load(std::memory_order_relaxed);
  if (self == 0) g_self.store(self = ::getpid(), std::memory_order_relaxed);
  return self;
}

std::uintptr_t PageSize() {
  static const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
  return page;
}

}  // namespace

bool IsWritable(void* p, std::size_t size) {
  if (size == 0) return true;
  auto at = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t end = at + size;
  if (!p || end < at) return false;
  for (; at < end; at = (at / PageSize() + 1) * PageSize()) {
    char byte;
    iovec local{&byte, 1}, remote{reinterpret_cast<void*>(at), 1};
    if (process_vm_readv(Self(), &local, 1, &remote, 1, 0) != 1) return false;
    if (process_vm_writev(Self(), &local, 1, &remote, 1, 0) != 1) return false;
  }
  return true;
}

bool IsReadable(const void* p, std::size_t size) {
  if (size == 0) return true;
  auto start = reinterpret_cast<std::uintptr_t>(p);
  if (!p || start + size < start) return false;
  const std::uintptr_t page = PageSize();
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
    if (process_vm_readv(Self(), local, n, remote, n, 0) != ssize_t(n)) return false;
  }
  return true;
}

}  // namespace plat
