// Waiting for a hand-over between threads that is expected within
// microseconds: looking out for it is cheaper than sleeping and being woken,
// which costs tens of microseconds under a hypervisor. The look-out yields
// the processor at each turn: on a loaded machine a thread that spins without
// yielding keeps the very thread it waits for from running.
#pragma once
#include <sched.h>

#include <chrono>

namespace plat {

// Looks out until 'ready' holds or 'budget' has passed; true when it holds.
template <class Ready>
bool SpinFor(std::chrono::nanoseconds budget, Ready ready) {
  if (ready()) return true;
  const auto until = std::chrono::steady_clock::now() + budget;
  while (std::chrono::steady_clock::now() < until) {
    sched_yield();
    if (ready()) return true;
  }
  return false;
}

}  // namespace plat
