/*
 * Wraps the lock's constructor and destructor: each finds the next definition of its symbol once
 * and calls it, while a per-thread stack carries the start time from one to the other. Finished
 * holds go into process-wide atomics, which the queries read one by one.
 */
#include "lock_timing.h"

#include <dlfcn.h>

#include <atomic>
#include <bit>
#include <chrono>
#include <vector>

#include "velim/critsec.h"

namespace locktiming {
namespace {

using Enter = void (*)(CCritSecLock*, CStaticCritSec&);
using Leave = void (*)(CCritSecLock*);

constexpr int kBuckets = 64;  // a hold of n ns counts in bucket bit_width(n)

std::atomic<int64_t> g_longest{0};
std::atomic<int64_t> g_holds{0};
std::atomic<int64_t> g_byWidth[kBuckets];
// A stack, so that nested locks on one thread each find their own start: the last taken is the
// first released.
thread_local std::vector<std::chrono::steady_clock::time_point> t_since;

template <typename Fn>
Fn Next(const char* symbol) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, symbol));
}

void Count(int64_t held) {
  ++g_holds;
  ++g_byWidth[std::bit_width(static_cast<uint64_t>(held))];
  // A failed exchange reloads the current longest, so the loop ends once another thread has stored
  // one as long.
  for (int64_t longest = g_longest.load(); held > longest;)
    if (g_longest.compare_exchange_weak(longest, held)) break;
}

}  // namespace

int64_t LongestHoldNs() { return g_longest.load(); }
int64_t Holds() { return g_holds.load(); }
void Clear() {
  g_longest = 0, g_holds = 0;
  for (auto& b : g_byWidth) b = 0;
}

// Example: a hold of 5 ns is in bucket 3, reported as its upper bound, 7. Without holds the result
// is 0.
int64_t HoldAtMostNs(double share) {
  const auto wanted = static_cast<int64_t>(share * static_cast<double>(g_holds.load()));
  int64_t seen = 0;
  for (int width = 0; width < kBuckets; ++width)
    if ((seen += g_byWidth[width].load()) >= wanted) return width == 0 ? 0 : (int64_t{1} << width) - 1;
  return g_longest.load();
}

}  // namespace locktiming

// Only libraries other than the device layer's (which binds its own calls to
// itself) reach these: here, the provider.
CCritSecLock::CCritSecLock(CStaticCritSec& record) : m_record(record) {
  static const auto enter = locktiming::Next<locktiming::Enter>("_ZN12CCritSecLockC1ER14CStaticCritSec");
  enter(this, record);
  // Timed from here, after the lock is taken, so waiting for it does not count.
  locktiming::t_since.push_back(std::chrono::steady_clock::now());
}

CCritSecLock::~CCritSecLock() {
  static const auto leave = locktiming::Next<locktiming::Leave>("_ZN12CCritSecLockD1Ev");
  const int64_t held =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - locktiming::t_since.back())
          .count();
  locktiming::t_since.pop_back();
  leave(this);
  locktiming::Count(held);
}
