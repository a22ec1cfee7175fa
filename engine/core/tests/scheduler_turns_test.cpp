// Sixteen passes run as one round of turns: a task's turn ends after a step
// other tasks can see, so such steps of different tasks still follow one
// another in run-list order, and every runnable task gets its sixteen steps
// whether or not others can see them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/builtins.h"
#include "engine/scheduler.h"
#include "engine/task.h"
#include "engine_fixture.h"

namespace {

// What the tasks log, in order: the in-process engine has no log builtin.
std::vector<std::string> g_logged;

void note_log() {
  std::string line;
  for (int k = 0; k < g_call.argc; ++k)
    for (const char16_t* c = g_call.args[k]; *c; ++c) line += static_cast<char>(*c);
  g_logged.push_back(line);
}

TaskContext* make(LoadedProgram* p) {
  TaskContext* t = nullptr;
  EXPECT_EQ(MakeTask(p, &t, -1), 0);
  return t;
}

std::string counter(const std::string& name) {
  return "dec\n  var i : 5;\nenddec\nprogram\n  for (i = 0; i < 3; i++)\n    pymlog(\"" + name +
         "\", i);\n  endfor\nendprogram\n";
}

}  // namespace

// One engine per process: one test walks through the cases.
TEST(SchedulerTurns, VisibleStepsKeepRunListOrderAndEveryTaskGetsItsSteps) {
  RunDir d;
  start_engine_in_process(d, "[GUI]\nStopIfNoTasks=0\n[Task]\nMaxCount=300\n");
  bi_register(Builtin::pymlog, note_log);

  // Three tasks of the same shape log in turn, the newest first, one line a
  // task a sweep, as single passes would have them.
  for (const char* name : {"a", "b", "c"}) {
    LoadedProgram* p = load_in_process(d, name, counter(name));
    ASSERT_NE(p, nullptr);
    make(p);
  }
  while (g_run_list.head) schedule_passes(16);
  g_cur_task = nullptr;
  g_cur_task_nr = -1;
  EXPECT_EQ(g_logged, (std::vector<std::string>{"c0", "b0", "a0", "c1", "b1", "a1", "c2", "b2", "a2"}));

  // Tasks whose every few steps are builtins and tasks that never call one
  // each run sixteen steps a round.
  LoadedProgram* pure = load_in_process(d, "pure", "dec\n  var n : 12;\nenddec\nprogram\n  while (1)\n    n++;\n"
                                                   "  endwhile\nendprogram\n");
  LoadedProgram* busy = load_in_process(d, "busy", "dec\n  var n : 12;\nenddec\nprogram\n  while (1)\n"
                                                   "    n = length(\"abc\");\n  endwhile\nendprogram\n");
  ASSERT_NE(pure, nullptr);
  ASSERT_NE(busy, nullptr);
  for (int k = 0; k < 100; ++k) make(k % 3 ? busy : pure);
  for (int round = 0; round < 5; ++round) EXPECT_EQ(schedule_passes(16), 1600u) << "round " << round;
  g_cur_task = nullptr;
  g_cur_task_nr = -1;
}
