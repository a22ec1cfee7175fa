// Per-slot records made when first used stay where they are while others are
// made: the message builtins hold one task's record while reaching another's.
#include <gtest/gtest.h>

#include <string>

#include "engine/task_slots.h"

TEST(TaskSlots, RecordsAreMadeOnFirstUseAndStayPut) {
  TaskSlots<std::string> slots;
  slots.open(70000);
  EXPECT_TRUE(slots.valid(0));
  EXPECT_TRUE(slots.valid(69999));
  EXPECT_FALSE(slots.valid(70000));
  EXPECT_FALSE(slots.valid(-1));
  EXPECT_EQ(slots.made(), 0);
  EXPECT_EQ(slots.find(3), nullptr);
  EXPECT_EQ(slots.made(), 0);

  std::string& first = slots[2];
  first = "first";
  for (int n : {3, 500, 65000}) slots[n] = std::to_string(n);
  first += " still";
  EXPECT_EQ(slots[2], "first still");
  EXPECT_EQ(slots.made(), 65001);
  ASSERT_NE(slots.find(500), nullptr);
  EXPECT_EQ(*slots.find(500), "500");
  EXPECT_EQ(*slots.find(0), "");

  slots.close();
  EXPECT_FALSE(slots.valid(0));
  EXPECT_EQ(slots.find(2), nullptr);
}
