// With more runnable tasks than the nearer caches hold, a pass reads ahead
// from the run order; its steps still follow the run list, whatever order
// the tasks stand in, and tasks killed in the middle of a pass (among them
// the one due next) leave it as they do with few tasks; once the engine
// stops, their memory goes back to the system.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/builtins.h"
#include "engine/runtime.h"
#include "engine/scheduler.h"
#include "engine/task.h"
#include "engine/task_memory.h"
#include "engine/text.h"
#include "engine_fixture.h"
#include "run_order.h"

namespace {

struct Logged {
  int task;
  std::string text;
};
std::vector<Logged> g_many_logged;

void note_many_log() {
  std::string text;
  for (const char16_t* c = bi_arg(0); *c; ++c) text += static_cast<char>(*c);
  g_many_logged.push_back({g_cur_task_nr, text});
}

constexpr int kCounters = 1200, kKillers = 60, kRounds = 3;

std::vector<int> run_list_numbers() {
  std::vector<int> v;
  for (TaskContext* t = g_run_list.head; t; t = t->next) v.push_back(t->number);
  return v;
}

}  // namespace

// One engine per process.
TEST(SchedulerMany, StepsFollowTheRunListWhenPassesReadAhead) {
  RunDir d;
  start_engine_in_process(d, "[GUI]\nStopIfNoTasks=0\n[Task]\nMaxCount=2000\n");
  ASSERT_TRUE(TimerOnPymStart());  // the task builtins
  bi_register(Builtin::pymlog, note_many_log);
  // A loaded program no task runs gives its place to the next one loaded:
  // each program's tasks are made before the next program is loaded.
  std::vector<TaskContext*> tasks;
  auto make = [&](const std::string& name, const std::string& source, int count) {
    LoadedProgram* p = load_in_process(d, name, source);
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < count; ++i) {
      TaskContext* t = nullptr;
      ASSERT_EQ(MakeTask(p, &t, -1), 0);
      tasks.push_back(t);
    }
  };
  make("counter",
       "dec\n  var i : 5, j : 5;\nenddec\nprogram\n  for (i = 0; i < " + std::to_string(kRounds) +
           "; i++)\n    pymlog(i);\n    for (j = 0; j < 20; j++)\n    endfor\n  endfor\nendprogram\n",
       kCounters);
  // Kills the task named by its argument once the counters have logged.
  make("killer", "dec\n  var j : 5;\nenddec\nprogram\n  for (j = 0; j < 30; j++)\n  endfor\n  kill(arg(1));\nendprogram\n",
       kKillers);
  ASSERT_EQ(tasks.size(), static_cast<std::size_t>(kCounters + kKillers));
  const std::vector<TaskContext*> killers(tasks.begin() + kCounters, tasks.end());
  std::shuffle(tasks.begin(), tasks.end(), std::mt19937(3));
  for (TaskContext* t : tasks) list_unlink(t);
  for (TaskContext* t : tasks) list_push_front(g_run_list, t);
  // Each killer kills the task after it on the run list: in the pass of the
  // kill, the task due next leaves.
  std::map<int, int> victimOf;
  for (TaskContext* k : killers) {
    ASSERT_NE(k->next, nullptr);
    victimOf[k->number] = k->next->number;
    ASSERT_TRUE(task_push_str(k, u"killer"));
    ASSERT_TRUE(task_push_str(k, u16(std::to_string(k->next->number).c_str()).c_str()));
    k->argCount = 1;
    task_save_base(k);
  }
  std::vector<int> firstRound;
  for (int n : run_list_numbers())
    if (n < kCounters) firstRound.push_back(n);
  ASSERT_GE(run_order().size(), 1024u) << "the passes would not read ahead";

  for (int pass = 0; g_run_list.head && pass < 2000; pass += 16) schedule_passes(16);
  g_cur_task = nullptr;
  g_cur_task_nr = -1;
  EXPECT_EQ(g_run_list.head, nullptr);
  EXPECT_TRUE(run_order().empty());

  // The counters' first lines came in one pass, in the run list's order.
  ASSERT_GE(g_many_logged.size(), firstRound.size());
  std::vector<int> firstLogged;
  for (std::size_t i = 0; i < firstRound.size(); ++i) {
    firstLogged.push_back(g_many_logged[i].task);
    EXPECT_EQ(g_many_logged[i].text, "0");
  }
  EXPECT_EQ(firstLogged, firstRound);
  // Each counter logged its rounds in order; those killed stopped early, the
  // others logged them all.
  std::map<int, std::vector<std::string>> byTask;
  for (const Logged& l : g_many_logged) byTask[l.task].push_back(l.text);
  int killed = 0;
  for (int n = 0; n < kCounters; ++n) {
    const std::vector<std::string>& lines = byTask[n];
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], std::to_string(i)) << "task " << n;
    bool victim = false;
    for (const auto& kv : victimOf) victim |= kv.second == n;
    if (lines.size() < kRounds) {
      EXPECT_TRUE(victim) << "task " << n << " stopped early";
      ++killed;
    }
  }
  EXPECT_GT(killed, 0);

  // The engine's stop frees every record, and with them the task memory
  // goes back to the system.
  TaskOnPymStop();
  EXPECT_EQ(task_memory::blocks_held(), 0u) << "task memory kept after every task was freed";
}
