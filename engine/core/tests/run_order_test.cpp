// The run order is the run list read from its tail, whatever joined and left
// the list and in what order, and its holes stay fewer than its tasks.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "engine/task.h"
#include "run_order.h"

namespace {

// The run list from its head, and the run order from its end, holes left out.
std::vector<TaskContext*> by_links() {
  std::vector<TaskContext*> v;
  for (TaskContext* t = g_run_list.head; t; t = t->next) v.push_back(t);
  return v;
}

std::vector<TaskContext*> by_order() {
  std::vector<TaskContext*> v;
  const std::vector<TaskContext*>& order = run_order();
  for (std::size_t i = order.size(); i-- > 0;)
    if (order[i]) v.push_back(order[i]);
  return v;
}

}  // namespace

TEST(RunOrder, FollowsTheRunListThroughJoinsAndLeaves) {
  std::vector<std::unique_ptr<TaskContext>> records;
  for (int i = 0; i < 3000; ++i) records.push_back(std::make_unique<TaskContext>());
  std::mt19937 rng(5);
  struct Phase {
    int steps;
    unsigned leaveInTen;  // of ten steps, how many take a task off
  } phases[] = {{3000, 2}, {4000, 8}, {3000, 5}, {2000, 10}, {3000, 1}};
  for (const Phase& ph : phases) {
    for (int s = 0; s < ph.steps; ++s) {
      TaskContext* t = records[rng() % records.size()].get();
      const bool leave = rng() % 10 < ph.leaveInTen;
      if (leave && t->list == &g_run_list) list_unlink(t);
      else if (!leave && !t->list) list_push_front(g_run_list, t);
      if (s % 97 == 0) {
        ASSERT_EQ(by_order(), by_links()) << "step " << s;
      }
    }
    const std::vector<TaskContext*> listed = by_links();
    ASSERT_EQ(by_order(), listed);
    for (TaskContext* t : listed) EXPECT_EQ(run_order()[t->runPlace], t);
    EXPECT_LE(run_order().size(), 2 * listed.size() + 65) << "holes are not closed";
  }
  for (auto& r : records) list_unlink(r.get());
  EXPECT_TRUE(run_order().empty());
  EXPECT_EQ(g_run_list.head, nullptr);
}
