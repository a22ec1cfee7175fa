// The order in which the tasks' steps run is what programs see of the
// scheduler: a pass gives each task on the run list one step, newest task
// first; a task woken, spawned or resumed during a pass goes to the head of
// the list and has its first step in the next pass (or at once, when the
// pass falls back to the head because the task it was to run next has left
// the list); a blocked or sleeping task is off the list and costs nothing.
// The lines a mix of such tasks log, in order, pin that interleaving down.
#include <gtest/gtest.h>

#include <string>

#include "engine/builtins.h"
#include "engine/runtime.h"
#include "engine/scheduler.h"
#include "engine/task.h"
#include "engine_fixture.h"

namespace {

// What the tasks log, each line stamped with its task's number.
std::string g_logged;

void note_log() {
  g_logged += std::to_string(g_cur_task_nr) + ":";
  for (int k = 0; k < g_call.argc; ++k)
    for (const char16_t* c = bi_arg(k); *c; ++c) g_logged += static_cast<char>(*c);
  g_logged += ' ';
}

// Logs its name and count every 'gap' empty turns of an inner loop.
std::string counter(const std::string& name, int gap, int count) {
  return "dec\n  var i : 5, j : 5;\nenddec\nprogram\n  for (i = 0; i < " + std::to_string(count) +
         "; i++)\n    for (j = 0; j < " + std::to_string(gap) + "; j++)\n    endfor\n    pymlog(\"" + name +
         "\", i);\n  endfor\nendprogram\n";
}

// Takes semaphore 1 (waiting in line while another holds it), logs, and
// hands it on after a few steps.
std::string sem_user(const std::string& name) {
  return "dec\n  var j : 5;\nenddec\nprogram\n  sem_set(1);\n  pymlog(\"" + name +
         " got\");\n  for (j = 0; j < 3; j++)\n  endfor\n  sem_clear(1);\n  pymlog(\"" + name +
         " gave\");\n  for (j = 0; j < 2; j++)\n  endfor\n  pymlog(\"" + name + " end\");\nendprogram\n";
}

TaskContext* make(RunDir& d, const std::string& name, const std::string& source) {
  LoadedProgram* p = load_in_process(d, name, source);
  TaskContext* t = nullptr;
  EXPECT_NE(p, nullptr);
  if (p) {
    EXPECT_EQ(MakeTask(p, &t, -1), 0);
  }
  return t;
}

}  // namespace

// One engine per process: one test walks through the mix.
TEST(SchedulerOrder, StepsOfLoopingSleepingWakingAndBlockingTasksInterleaveAsBefore) {
  RunDir d;
  start_engine_in_process(d, "[GUI]\nStopIfNoTasks=0\n[Task]\nMaxCount=50\n");
  ASSERT_TRUE(TimerOnPymStart());
  ASSERT_TRUE(BiSemOnPymStart());
  bi_register(Builtin::pymlog, note_log);

  // Tasks made later stand before those made earlier on the run list.
  TaskContext* victim = make(d, "victim", counter("v", 1, 40));
  make(d, "killer", "dec\n  var j : 5;\nenddec\nprogram\n  for (j = 0; j < 6; j++)\n  endfor\n  pymlog(\"k \", kill(" +
                        std::to_string(victim->number) + "));\nendprogram\n");
  make(d, "slow", counter("s", 4, 6));
  for (const char* name : {"w1", "w2"}) make(d, name, sem_user(name));
  make(d, "sleeper", "program\n  pymlog(\"z before\");\n  sleep(600);\n  pymlog(\"z after\");\nendprogram\n");
  make(d, "holder", sem_user("h"));
  make(d, "spawner", "program\n  pymlog(\"p \", spawn(\"fast\"));\nendprogram\n");
  ASSERT_NE(load_in_process(d, "fast", counter("f", 0, 5)), nullptr);
  make(d, "quick", counter("q", 1, 8));

  for (int round = 0; g_run_list.head && round < 100; ++round) {
    // The sleeper's wake is given, not waited for: no wake timer runs here.
    if (round == 3) wake_due(tenth_clock() + 100000);
    schedule_passes(16);
  }
  g_cur_task = nullptr;
  g_cur_task_nr = -1;
  EXPECT_EQ(g_run_list.head, nullptr);
  EXPECT_EQ(g_logged,
            "5:z before 7:p 9 6:h got 8:q0 0:v0 2:s0 9:f0 1:k 2 8:q1 4:w2 got 6:h gave 9:f1 2:s1 8:q2 6:h end "
            "9:f2 3:w1 got 4:w2 gave 8:q3 2:s2 9:f3 4:w2 end 9:f4 8:q4 3:w1 gave 2:s3 5:z after 3:w1 end 8:q5 "
            "2:s4 8:q6 8:q7 2:s5 ");
}
