// Busy waiting for a hand-over between threads that is expected within
// microseconds: cheaper than sleeping and being woken, which costs tens of
// microseconds under a hypervisor.
#pragma once
#include <chrono>

namespace plat {

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// Spins until 'ready' holds or 'budget' has passed; true when it holds.
template <class Ready>
bool SpinFor(std::chrono::nanoseconds budget, Ready ready) {
  if (ready()) return true;
  const auto until = std::chrono::steady_clock::now() + budget;
  while (std::chrono::steady_clock::now() < until) {
    for (int i = 0; i < 16; ++i) CpuRelax();
    if (ready()) return true;
  }
  return false;
}

}  // namespace plat
