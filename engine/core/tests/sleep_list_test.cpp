// The sleep list wakes tasks by wake time, then in the order they went to
// sleep, whatever was taken off it in between.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/scheduler.h"
#include "engine/task.h"
#include "engine_fixture.h"

namespace {

std::vector<TaskContext*> g_woken;

void note_wake(TaskContext* t) {
  g_woken.push_back(t);
  t->state = TaskState::Exec;
  list_push_front(g_run_list, t);
}

void back_to_run_list(TaskContext* t) {
  list_unlink(t);
  t->state = TaskState::Exec;
  list_push_front(g_run_list, t);
}

struct Sleeper {
  std::int64_t wake;
  TaskContext* task;
};

}  // namespace

// One engine per process: one test walks through the cases.
TEST(SleepList, WakesByTimeThenInTheOrderOfSleeping) {
  RunDir d;
  start_engine_in_process(d, "[GUI]\nStopIfNoTasks=0\n[Task]\nMaxCount=300\n");
  LoadedProgram* p = load_in_process(d, "idle", "program\n  while (1)\n  endwhile\nendprogram\n");
  ASSERT_NE(p, nullptr);
  std::vector<TaskContext*> tasks(256);
  for (TaskContext*& t : tasks) ASSERT_EQ(MakeTask(p, &t, -1), 0);

  struct Case {
    int sleepers;
    int spread;        // wake times lie within this many tenths
    int takeOffEvery;  // every n-th sleeper is taken off again, 0 none
  } cases[] = {{1, 1, 0}, {2, 1, 0}, {60, 1, 0}, {256, 4, 0}, {256, 4, 3}, {256, 1000, 2}, {200, 30, 5}, {9, 9, 1}};
  std::mt19937 rng(17);
  for (const Case& c : cases) {
    // Far enough ahead that no wake timer fires while the case runs.
    const std::int64_t base = tenth_clock() + 100000;
    std::vector<Sleeper> sleeping;
    for (int i = 0; i < c.sleepers; ++i) {
      TaskContext* t = tasks[static_cast<std::size_t>(i)];
      std::int64_t wake = base + static_cast<std::int64_t>(rng() % static_cast<unsigned>(c.spread));
      InsertTaskIntoSleepingTaskList(t, wake);
      t->wakeCallback = note_wake;
      sleeping.push_back({wake, t});
    }
    if (c.takeOffEvery) {
      std::vector<Sleeper> kept;
      for (int i = 0; i < c.sleepers; ++i) {
        if (i % c.takeOffEvery == 0) back_to_run_list(sleeping[static_cast<std::size_t>(i)].task);
        else kept.push_back(sleeping[static_cast<std::size_t>(i)]);
      }
      sleeping = kept;
    }
    std::stable_sort(sleeping.begin(), sleeping.end(), [](const Sleeper& a, const Sleeper& b) { return a.wake < b.wake; });
    // Wake in two rounds: up to the middle wake time, then the rest.
    const std::int64_t middle = base + c.spread / 2;
    std::vector<TaskContext*> firstRound, all;
    for (const Sleeper& s : sleeping) {
      if (s.wake <= middle) firstRound.push_back(s.task);
      all.push_back(s.task);
    }
    g_woken.clear();
    wake_due(middle);
    EXPECT_EQ(g_woken, firstRound) << c.sleepers << " sleepers over " << c.spread;
    wake_due(base + c.spread);
    EXPECT_EQ(g_woken, all) << c.sleepers << " sleepers over " << c.spread;
    for (TaskContext* t : tasks) EXPECT_EQ(t->state, TaskState::Exec);
  }
  g_cur_task = nullptr;
  g_cur_task_nr = -1;
  for (TaskContext* t : tasks) StopTask(t, nullptr);
}
