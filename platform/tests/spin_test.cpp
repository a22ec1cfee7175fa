// Looking out for a peer's hand-over: seen whenever it comes within the
// budget, given up only once the whole budget has passed.
#include "platform/spin.h"
#include "testing/waits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using std::chrono::microseconds;
using std::chrono::steady_clock;

TEST(AwaitHandover, SeesAHandOverFromAnotherThread) {
  std::atomic<bool> handed{false};
  std::thread peer([&] { handed.store(true, std::memory_order_release); });
  EXPECT_TRUE(plat::AwaitHandover(std::chrono::seconds(60), [&] { return handed.load(std::memory_order_acquire); }));
  peer.join();
}

TEST(AwaitHandover, GivesUpOnlyWhenTheBudgetHasPassed) {
  // Budgets shorter than a stretch of looking out, just longer, and several stretches.
  for (microseconds budget : {microseconds(1), microseconds(60), microseconds(300)}) {
    SCOPED_TRACE(budget.count());
    int looks = 0;
    const auto from = steady_clock::now();
    // A look-out that ignored its budget would never end.
    EXPECT_FALSE(qeltest::ReturnsWithin(
        [&] {
          return plat::AwaitHandover(budget, [&] {
            ++looks;
            return false;
          });
        },
        "the look-out's end at its budget"));
    EXPECT_GE(steady_clock::now() - from, budget);
    EXPECT_GE(looks, 1);
  }
}

TEST(AwaitHandover, AHandOverAlreadyThereIsTakenAtOnce) {
  int looks = 0;
  EXPECT_TRUE(plat::AwaitHandover(std::chrono::seconds(60), [&] { return ++looks > 0; }));
  EXPECT_EQ(looks, 1);
}

}  // namespace
