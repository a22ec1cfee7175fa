// Waiting for a hand-over between threads that is expected within
// microseconds: looking out for it is cheaper than sleeping and being woken,
// which costs tens of microseconds under a hypervisor. A look-out gives the
// processor up whenever another thread wants it: on a loaded machine a
// thread that spins without yielding keeps the very thread it waits for from
// running.
#pragma once
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <mutex>

namespace plat {

// One turn of a busy look-out: tells the processor it spins.
inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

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

namespace detail {
// Whether this thread's last yield in a look-out came straight back.
inline thread_local bool t_yieldCameBack = false;
}  // namespace detail

// Looks out for a single peer's hand-over (a reply, a queued call). Under a
// hypervisor each yield is a system call of a microsecond or two, as long as
// the hand-over itself, so after a yield that came straight back (no other
// thread wanted this processor, so the peer is not waiting for it) it looks
// out for a stretch without yielding, and the next look-out starts that way;
// after a yield that gave the processor away it yields at every turn, as
// SpinFor, not to keep the peer waiting.
template <class Ready>
bool AwaitHandover(std::chrono::nanoseconds budget, Ready ready) {
  constexpr std::chrono::nanoseconds kAlone = std::chrono::microseconds(5);
  constexpr std::chrono::nanoseconds kStretch = std::chrono::microseconds(50);
  if (ready()) return true;
  auto now = std::chrono::steady_clock::now();
  const auto until = now + budget;
  bool& cameBack = detail::t_yieldCameBack;
  for (;;) {
    if (cameBack) {
      for (const auto end = std::min(until, now + kStretch); now < end; now = std::chrono::steady_clock::now()) {
        if (ready()) return true;
        CpuRelax();
      }
    }
    if (now >= until) return ready();
    const auto before = now;
    sched_yield();
    now = std::chrono::steady_clock::now();
    cameBack = now - before < kAlone;
    if (ready()) return true;
  }
}

// A lock held only for moments (by a thread handing over work): tried for
// a microsecond or two before the caller blocks on it, since blocking costs
// the holder a system call to wake it as well. True when it was taken.
template <class Lockable>
bool TryLockBriefly(Lockable& lock) {
  constexpr int kTries = 64;
  for (int i = 0; i < kTries; ++i) {
    if (lock.try_lock()) return true;
    CpuRelax();
  }
  return false;
}

// The lock, taken as TryLockBriefly takes it or else by blocking.
template <class Mutex>
std::unique_lock<Mutex> LockBriefly(Mutex& m) {
  if (TryLockBriefly(m)) return std::unique_lock<Mutex>(m, std::adopt_lock);
  return std::unique_lock<Mutex>(m);
}

// A mutex every user holds only for moments: a thread that finds it taken
// spins a while before blocking (glibc's adaptive kind).
class BriefMutex {
 public:
  BriefMutex() = default;
  BriefMutex(const BriefMutex&) = delete;
  BriefMutex& operator=(const BriefMutex&) = delete;
  ~BriefMutex() { pthread_mutex_destroy(&m_); }
  void lock() { pthread_mutex_lock(&m_); }
  bool try_lock() { return pthread_mutex_trylock(&m_) == 0; }
  void unlock() { pthread_mutex_unlock(&m_); }

 private:
  pthread_mutex_t m_ = PTHREAD_ADAPTIVE_MUTEX_INITIALIZER_NP;
};

}  // namespace plat
