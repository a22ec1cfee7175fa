// Mutated compiled programs: every one is either refused at load with the 668
// report or loads and runs (bounded) without upsetting the engine.
#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "engine/builtins.h"
#include "engine/log.h"
#include "engine/scheduler.h"
#include "engine/task.h"
#include "engine_fixture.h"

namespace {

// The source mixes loops, an array, both kinds of switch, a jump through a label value and a
// function call, so a changed byte can land in many kinds of instruction and operand.
const char* kProgram = R"(dec
  var i : 5, s : 40, t : 5, a[1..4] : 6;
enddec
program
  for (i = 1; i <= 4; i++)
    a[i] = f(i, "x") & s;
  endfor
  switch (a[2])
    case "1": s = "one";
    default: s = s & "d";
  endswitch
  iswitch (i)
    icase 4: s = "four";
    idefault: s = "";
  endiswitch
  t = label there;
  jump : t;
  label there: s = *t & not i;
  stop;
endprogram

func f(n, x)
  if (n > 2) return x & n; endif
  return n * -n / 2 % 7;
endfunc
)";

}  // namespace

TEST(LoaderFuzz, MutatedProgramsAreRefusedOrRunSafely) {
  RunDir d;
  start_engine_in_process(d, "[GUI]\nStopIfNoTasks=0\n[Task]\nMaxCount=64\n[Log]\nBuffer=1\n");
  bi_register(Builtin::log_save, nullptr);   // no log renames from mutated arguments
  d.compile("base", kProgram);
  const std::string base = d.read("base.kx");
  ASSERT_GT(base.size(), 100u);
  std::mt19937 rng(20261213);
  // The seed is fixed, so the images come in the same order on each run; only how far the loop
  // gets in 35 seconds depends on the machine.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(35);
  int refused = 0, ran = 0;
  for (int iter = 0; iter < 4000 && std::chrono::steady_clock::now() < until; ++iter) {
    std::string image = base;
    // About one image in eight is cut to between 0 and size - 1 bytes. The others keep their
    // length and get one to four random bytes from offset 48 on, and a quarter of them also one
    // below 48.
    if (rng() % 8 == 0) {
      image.resize(rng() % image.size());
    } else {
      for (unsigned k = 0, n = 1 + rng() % 4; k < n; ++k)
        image[48 + rng() % (image.size() - 48)] = static_cast<char>(rng());
      if (rng() % 4 == 0) image[rng() % 48] = static_cast<char>(rng());
    }
    d.write("fuzz.kx", image);
    LoadedProgram* p = nullptr;
    int r = load_program(u"fuzz.kx", &p);
    if (r != 0) {
      ++refused;
      continue;
    }
    TaskContext* t = nullptr;
    // An image that loads but gets no task counts neither as refused nor as run.
    if (MakeTask(p, &t, -1) != 0) continue;
    ++ran;
    // A mutated program may loop for ever, so the passes are bounded; a task still not stopped
    // afterwards is stopped below, which the final count of running tasks relies on.
    for (int pass = 0; pass < 3000 && t->state == TaskState::Exec; ++pass) schedule_pass();
    g_cur_task = nullptr;
    g_cur_task_nr = -1;
    if (t->state != TaskState::Stop) StopTask(t, nullptr);
  }
  log_flush_all();
  EXPECT_GT(refused, 0);
  EXPECT_GT(ran, 0);
  EXPECT_NE(d.log().find("@E 668 Invalid .kx file: "), std::string::npos);
  EXPECT_EQ(tasks_running(), 0);
}
