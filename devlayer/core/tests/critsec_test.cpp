// Static lock records under concurrent first use.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "velim/critsec.h"

namespace {

CStaticCritSec g_record;  // zero, untouched before the threads start
// Deliberately not atomic: only the lock keeps the increments from being lost.
long g_counter = 0;

TEST(CritSecLock, ConcurrentFirstUseExcludes) {
  constexpr int kThreads = 8, kRounds = 2000;
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      while (!go) std::this_thread::yield();
      for (int i = 0; i < kRounds; ++i) {
        CCritSecLock lock(g_record);
        long seen = g_counter;
        // Yielding between read and write invites other threads in, so a lock that failed to
        // exclude would lose counts and end below 8 * 2000 = 16000.
        std::this_thread::yield();
        g_counter = seen + 1;
      }
    });
  // Releases the waiting threads together so that they compete for the first use.
  go = true;
  for (auto& t : threads) t.join();
  EXPECT_EQ(g_counter, kThreads * kRounds);
  EXPECT_EQ(g_record.claim.load(), 1) << "one thread initialised the record";
}

}  // namespace
