// A tick that pauses between endpoints and lets others in: what they change
// on the bus meanwhile, and the hand-over of the board lock itself.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "board/lock_turns.h"
#include "bus/scbus.h"
#include "tests/sim_test_support.h"

namespace {

using simboard::Endpoint;
using simboard::Frame;
using simboard::ScBus;

// Transmits in every tick it is ticked and notes what it did.
struct Probe : Endpoint {
  void Produce(Frame& out, int64_t now) override {
    out.active = true;
    out.pcm.assign(simboard::kFrameSamples, 1);
    produced.push_back(now);
  }
  void Consume(const Frame& in, int64_t now) override {
    if (in.active) heard.push_back(now);
  }
  bool Busy() const override { return true; }
  std::vector<int64_t> produced, heard;
};

class TickPause : public ::testing::Test {
 protected:
  Probe* Add(bool engage) {
    auto& p = probes.emplace_back(std::make_unique<Probe>());
    p->txSlot = bus.Allocate(p.get());
    if (engage) bus.Engage(p.get());
    return p.get();
  }
  // A pause that runs the action given for its n-th time (1 for the first).
  ScBus::Pause At(std::map<int, std::function<void()>> actions) {
    return [this, actions] {
      auto it = actions.find(++paused);
      if (it == actions.end()) return false;
      it->second();
      return true;
    };
  }
  void Drop(Probe* p) {
    bus.Forget(p);
    std::erase_if(probes, [p](const auto& q) { return q.get() == p; });
  }
  ScBus bus;
  std::vector<std::unique_ptr<Probe>> probes;
  int paused = 0;
};

TEST_F(TickPause, WhatAPauseEngagesIsTickedFromTheNextTickOn) {
  Probe* talker = Add(true);
  Probe* starter = Add(false);
  bus.Listen(starter, talker->txSlot);
  bus.Tick(10, At({{1, [&] { bus.Engage(starter); }}}));
  EXPECT_EQ(talker->produced, (std::vector<int64_t>{10}));
  EXPECT_TRUE(starter->produced.empty()) << "started while the tick paused";
  EXPECT_TRUE(starter->heard.empty()) << "it listens to a slot that carried something, yet came after the tick";
  bus.Tick(20);
  EXPECT_EQ(starter->produced, (std::vector<int64_t>{20}));
  EXPECT_EQ(starter->heard, (std::vector<int64_t>{20}));
}

// The endpoints go away for good, behind the tick's position: a tick that
// touched them again would read freed memory (the sanitizer build sees it),
// one that lost its place would skip the next.
TEST_F(TickPause, WhatAPauseTakesAwayIsNotTickedAgain) {
  Probe* first = Add(true);
  Probe* gone = Add(true);
  Probe* last = Add(true);
  Probe* goneListener = Add(false);
  Probe* listener = Add(false);
  bus.Listen(goneListener, first->txSlot);
  bus.Listen(listener, first->txSlot);
  // Pauses 1 to 3 come before each transmitter, 4 to 6 before each hears,
  // 7 and 8 before each listener of the slots that carried something.
  bus.Tick(10, At({{3, [&] { Drop(gone); }}, {7, [&] { Drop(goneListener); }}}));
  EXPECT_EQ(first->produced, (std::vector<int64_t>{10}));
  EXPECT_EQ(last->produced, (std::vector<int64_t>{10}));
  EXPECT_EQ(listener->heard, (std::vector<int64_t>{10}));
  bus.Tick(20);
  EXPECT_EQ(last->produced, (std::vector<int64_t>{10, 20}));
  EXPECT_EQ(listener->heard, (std::vector<int64_t>{10, 20}));
}

TEST_F(TickPause, AResetDuringAPauseEndsTheTick) {
  Add(true);
  Add(true);
  Add(false);
  bus.Tick(10, At({{2, [&] {
                      bus.Reset();
                      probes.clear();
                    }}}));
  EXPECT_TRUE(bus.Idle());
  EXPECT_EQ(paused, 2);
}

// The clock hands the lock to a caller that waits for it instead of taking
// it straight back, which a caller woken by the unlock would come too late for.
TEST(LockTurns, TheClockLetsAWaitingCallerInBeforeItGoesOn) {
  std::recursive_mutex mutex;
  simboard::BoardLock clock(mutex);
  std::atomic<bool> entered{false};
  std::thread caller([&] {
    simboard::BoardLock lock(mutex, std::defer_lock);
    simboard::LockTurns::Take(lock);
    entered = true;
  });
  ASSERT_TRUE(simtest::Eventually([] { return simboard::LockTurns::Waiting(); }));
  simboard::LockTurns::Yield(clock);
  EXPECT_TRUE(entered) << "the clock took the lock back before the caller's turn";
  EXPECT_TRUE(clock.owns_lock());
  EXPECT_FALSE(simboard::LockTurns::Waiting());
  clock.unlock();
  caller.join();
}

}  // namespace
