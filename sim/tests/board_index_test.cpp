// The board's indexes: the handles of each object and the timers by id.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "board/access.h"
#include "board/devices.h"
#include "tests/sim_test_support.h"

namespace {

std::vector<long> HandlesOf(simboard::Devices& devices, const void* object) {
  std::vector<long> out;
  for (simboard::Device* d : devices.HandlesOf(object)) out.push_back(d->handle);
  return out;
}

TEST(DeviceIndex, HandlesOfAnObjectFollowOpensAndClosesInOpeningOrder) {
  simboard::Devices devices;
  int line1 = 0, line2 = 0;
  const long a = devices.Open("dxxxB1C1", simboard::DeviceKind::Voice, &line1);
  const long b = devices.Open("dxxxB1C2", simboard::DeviceKind::Voice, &line2);
  const long c = devices.Open("dxxxB1C1", simboard::DeviceKind::Voice, &line1);
  const long d = devices.Open("dxxxB1C1", simboard::DeviceKind::Voice, &line1);
  EXPECT_EQ(HandlesOf(devices, &line1), (std::vector<long>{a, c, d}));
  EXPECT_EQ(HandlesOf(devices, &line2), (std::vector<long>{b}));

  EXPECT_TRUE(devices.Close(c));
  EXPECT_FALSE(devices.Close(c)) << "closed twice";
  EXPECT_EQ(HandlesOf(devices, &line1), (std::vector<long>{a, d}));
  EXPECT_TRUE(devices.Close(b));
  EXPECT_TRUE(HandlesOf(devices, &line2).empty());
  EXPECT_FALSE(devices.AnyOpenOn(&line2));
  EXPECT_TRUE(devices.AnyOpenOn(&line1));

  const long e = devices.Open("dxxxB1C2", simboard::DeviceKind::Voice, &line2);
  EXPECT_EQ(HandlesOf(devices, &line2), (std::vector<long>{e}));
  devices.Reset();
  EXPECT_FALSE(devices.AnyOpenOn(&line1));
  EXPECT_EQ(devices.Find(a), nullptr);
}

class TimerIndex : public simtest::BoardTest {};

TEST_F(TimerIndex, CancelledTimersNeverRunAndTheOthersRunInTheirOrder) {
  std::vector<std::string> ran;
  std::vector<uint64_t> ids;
  {
    simboard::Access a;
    // Two timers share an instant: they run in the order they were set.
    const int64_t delays[] = {300, 100, 200, 100, 400};
    for (int i = 0; i < 5; ++i)
      ids.push_back(a.board.After(delays[i], [&ran, i] { ran.push_back("t" + std::to_string(i)); }));
    a.board.Cancel(ids[2]);
    a.board.Cancel(ids[2]);  // twice: nothing more happens
    a.board.Cancel(0);
    // An action may cancel a later timer.
    a.board.After(150, [&ids] { simboard::Board::Get().Cancel(ids[0]); });
  }
  ASSERT_TRUE(simtest::Eventually([&] {
    simboard::Access a;
    return ran.size() >= 3;
  }));
  simboard::Access a;
  EXPECT_EQ(ran, (std::vector<std::string>{"t1", "t3", "t4"}));
  a.board.Cancel(ids[4]);  // already run: a no-op
}

// A call from outside sees the board between ticks only: the actions due at
// one instant all run before it, however long the first takes.
TEST_F(TimerIndex, NoCallGetsInBetweenTheActionsOfOneTick) {
  bool first = false, second = false;
  {
    simboard::Access a;
    a.board.After(100, [&first] {
      first = true;
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(5);
      while (std::chrono::steady_clock::now() < until) {
      }
    });
    a.board.After(100, [&second] { second = true; });
  }
  bool secondWhenFirstSeen = false;
  ASSERT_TRUE(simtest::Eventually([&] {
    simboard::Access a;
    secondWhenFirstSeen = second;
    return first;
  }));
  EXPECT_TRUE(secondWhenFirstSeen);
}

}  // namespace
