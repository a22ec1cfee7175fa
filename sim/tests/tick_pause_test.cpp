// A tick that pauses between endpoints and lets others in: what they change
// on the bus meanwhile, and the hand-over of the board lock itself.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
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
    consumed.push_back(now);
    if (in.active) heard.push_back(now);
  }
  bool Busy() const override { return true; }
  std::vector<int64_t> produced, consumed, heard;
};

class TickPause : public ::testing::Test {
 protected:
  Probe* Add(bool engage) {
    auto& p = probes.emplace_back(std::make_unique<Probe>());
    p->txSlot = bus.Allocate(p.get());
    if (engage) bus.Engage(p.get());
    return p.get();
  }
  // A pause that runs each action once, at the first pause where its
  // condition holds (so where the tick stands, not how often it paused).
  struct When {
    std::function<bool()> holds;
    std::function<void()> action;
  };
  ScBus::Pause At(std::vector<When> actions) {
    return [this, actions, done = std::vector<bool>(actions.size())]() mutable {
      ++paused;
      for (size_t i = 0; i < actions.size(); ++i)
        if (!done[i] && actions[i].holds()) return done[i] = true, actions[i].action(), true;
      return false;
    };
  }
  static std::function<bool()> Always() {
    return [] { return true; };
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
  bus.Tick(10, At({{Always(), [&] { bus.Engage(starter); }}}));
  EXPECT_EQ(talker->produced, (std::vector<int64_t>{10}));
  EXPECT_TRUE(starter->produced.empty()) << "started while the tick paused";
  // What it listens to this tick still reaches it (a caller's digit rides on one frame).
  EXPECT_EQ(starter->heard, (std::vector<int64_t>{10}));
  bus.Tick(20);
  EXPECT_EQ(starter->produced, (std::vector<int64_t>{20}));
  EXPECT_EQ(starter->heard, (std::vector<int64_t>{10, 20}));
}

// The endpoints go away behind the tick's position: a tick that touched
// them again would read freed memory (the sanitizer build sees it), one that
// lost its place would skip the one after.
TEST_F(TickPause, WhatAPauseTakesAwayIsNotTickedAgain) {
  Probe* first = Add(true);
  Probe* gone = Add(true);
  Probe* next = Add(true);
  Probe* last = Add(true);
  Probe* goneListener = Add(false);
  Probe* listener = Add(false);
  bus.Listen(goneListener, first->txSlot);
  bus.Listen(listener, first->txSlot);
  bus.Tick(10, At({{[&] { return gone->produced.size() == 1; }, [&] { Drop(gone); }},
                   // Every engaged one has heard: the listeners' turn comes.
                   {[&] { return last->consumed.size() == 1; }, [&] { Drop(goneListener); }}}));
  for (Probe* p : {first, next, last}) EXPECT_EQ(p->produced, (std::vector<int64_t>{10}));
  EXPECT_EQ(listener->heard, (std::vector<int64_t>{10}));
  bus.Tick(20);
  for (Probe* p : {first, next, last}) EXPECT_EQ(p->produced, (std::vector<int64_t>{10, 20}));
  EXPECT_EQ(listener->heard, (std::vector<int64_t>{10, 20}));
}

TEST_F(TickPause, AResetDuringAPauseEndsTheTick) {
  Add(true);
  Add(true);
  Add(false);
  Probe* first = probes.front().get();
  bus.Tick(10, At({{[&] { return first->produced.size() == 1; }, [&] {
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
