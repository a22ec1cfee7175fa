// Worker threads that are kept: jobs given together run together, and later
// jobs reuse the threads instead of making new ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "worker_pool.h"

namespace {

// Jobs that block until released, counting how many run at once.
struct Gate {
  std::mutex m;
  std::condition_variable cv;
  int running = 0, peak = 0;
  bool open = false;

  void job() {
    std::unique_lock lock(m);
    peak = std::max(peak, ++running);
    cv.notify_all();
    cv.wait(lock, [this] { return open; });
    --running;
    cv.notify_all();
  }
  bool waitFor(int n) {
    std::unique_lock lock(m);
    return cv.wait_for(lock, std::chrono::seconds(10), [&] { return running == n; });
  }
  void release() {
    std::lock_guard lock(m);
    open = true;
    cv.notify_all();
  }
};

bool allIdle(const WorkerPool& pool) {
  for (int i = 0; i < 10000; ++i) {
    if (pool.idleThreads() == pool.threads()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

}  // namespace

TEST(WorkerPool, JobsGivenTogetherRunTogetherAndThreadsAreKept) {
  std::atomic<int> setUps{0};
  WorkerPool pool([&] { ++setUps; });
  for (int round = 0; round < 3; ++round) {
    Gate gate;
    for (int i = 0; i < 4; ++i) pool.run([&] { gate.job(); });
    bool together = gate.waitFor(4);
    gate.release();
    ASSERT_TRUE(together) << "round " << round;
    ASSERT_TRUE(gate.waitFor(0));
    // A job that has returned may not have brought its thread back yet; the
    // next round must find every thread waiting, or it rightly makes more.
    ASSERT_TRUE(allIdle(pool)) << "round " << round;
    // Every job of a round had a thread; later rounds made none.
    EXPECT_EQ(pool.threads(), 4) << "round " << round;
  }
  EXPECT_EQ(setUps, 4);
}

TEST(WorkerPool, StopWaitsForTheJobsGiven) {
  WorkerPool pool;
  std::atomic<int> done{0};
  for (int i = 0; i < 20; ++i)
    pool.run([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      ++done;
    });
  pool.stop();
  EXPECT_EQ(done, 20);
  EXPECT_EQ(pool.threads(), 0);
  pool.run([&] { ++done; });
  pool.stop();
  EXPECT_EQ(done, 21);
}
