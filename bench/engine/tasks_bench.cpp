// Instructions per second of the scheduler with 1 to 50,000 tasks, each
// running an endless counting loop (one instruction per task per pass), with
// the run list in the order the tasks were made and in a random order (as
// after tasks have waited and woken in an order of their own); and
// the cost per task of starting 1,000 to 50,000 tasks from a program, each
// going to sleep at once. A loaded program that no task runs gives its place
// to the next program loaded, so each benchmark loads its program right
// before it makes the program's tasks.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/builtins.h"
#include "engine/log.h"
#include "engine/monitor.h"
#include "engine/scheduler.h"
#include "engine/start.h"
#include "engine/task.h"
#include "engine/text.h"
#include "platform/process.h"
#include "settings/settings.h"

namespace {

constexpr int kMaxTasks = 50002;

bool start_engine() {
  char tmpl[] = "/tmp/qel-engine-bench-XXXXXX";
  std::string dir = mkdtemp(tmpl);
  setenv("QEL_WINDIR", dir.c_str(), 1);
  setenv("QEL_RUNDIR", dir.c_str(), 1);
  if (chdir(dir.c_str()) != 0) return false;
  std::ofstream("bench.pym") << "[GUI]\nStopIfNoTasks=0\n[Task]\nMaxCount=" << kMaxTasks
                              << "\n[KLC]\nStackDepth=16\nStackSize=512\n";
  std::ofstream("loop.ks") << "dec\n  var i : 10;\nenddec\nprogram\n  while (1)\n    i++;\n  endwhile\nendprogram\n";
  std::ofstream("sleeper.ks") << "program\n  sleep(36000);\nendprogram\n";
  std::ofstream("starter.ks") << "dec\n  var i : 10;\nenddec\nprogram\n"
                                 "  for (i = 0; i < arg(1); i++)\n    spawn(\"sleeper\");\n  endfor\nendprogram\n";
  for (const char* name : {"loop", "sleeper", "starter"}) {
    std::string cmd = std::string(QEL_COMPILER_PATH) + " " + name + ".ks bench.pym > /dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return false;
  }
  if (!settings_load(dir + "/bench.pym", [](const std::string&) {})) return false;
  register_core_builtins();
  std::size_t count = 0;
  const EngineModule* modules = engine_modules(&count);
  for (std::size_t i = 0; i < count; ++i)
    if (modules[i].start && modules[i].when != EngineModule::LoadEarly && !modules[i].start()) {
      std::fprintf(stderr, "start of %s failed\n", modules[i].name);
      return false;
    }
  return true;
}

LoadedProgram* loaded(const char16_t* name) {
  LoadedProgram* p = nullptr;
  return load_program(name, &p) == 0 ? p : nullptr;
}

long minor_faults() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt;
}

void stop_all() {
  g_cur_task = nullptr;
  g_cur_task_nr = -1;
  for (int n = 0; n < tasks_created(); ++n) {
    TaskContext* t = task_by_number(n);
    if (t->state != TaskState::Stop) StopTask(t, nullptr);
  }
}

// The tasks stand on the run list in a random order (the same each run).
void shuffle_run_list(std::vector<TaskContext*> tasks) {
  std::shuffle(tasks.begin(), tasks.end(), std::mt19937(7));
  for (TaskContext* t : tasks) list_unlink(t);
  for (TaskContext* t : tasks) list_push_front(g_run_list, t);
}

void tasks_looping(benchmark::State& state, bool shuffled) {
  static bool ready = start_engine();
  LoadedProgram* loop = ready ? loaded(u"loop") : nullptr;
  if (!loop) {
    state.SkipWithError("engine start failed");
    return;
  }
  const int n = static_cast<int>(state.range(0));
  std::vector<TaskContext*> tasks;
  for (int i = 0; i < n; ++i) {
    TaskContext* t = nullptr;
    if (MakeTask(loop, &t, -1) != 0) {
      state.SkipWithError("MakeTask failed");
      return;
    }
    tasks.push_back(t);
  }
  if (shuffled) shuffle_run_list(tasks);
  const int passes = std::max(16, 4000000 / n);
  std::int64_t ran = 0;
  for (auto _ : state)
    for (int p = 0; p < passes; p += 16) ran += schedule_passes(16);
  // Items are the instructions the tasks ran; a task that ended would make
  // the passes look cheap.
  state.SetItemsProcessed(ran);
  for (TaskContext* t : tasks)
    if (t->state != TaskState::Exec) {
      state.SkipWithError("a looping task ended");
      break;
    }
  // The next run starts from an empty task table, as every round of the
  // start benchmark does.
  stop_all();
  TaskOnPymStop();
  TaskOnPymStart();
}

void BM_TasksLooping(benchmark::State& state) { tasks_looping(state, false); }
void BM_TasksLoopingShuffled(benchmark::State& state) { tasks_looping(state, true); }

// A program starts N tasks in a loop; each goes to sleep at once. Timed until
// no task is left runnable. The task table starts empty each time and the
// memory of the last round goes back to the system, so every round pays for
// making its task records as a fresh engine does; page faults per task are
// counted beside the time (on some virtual machines a fault costs tens of
// microseconds).
void BM_TasksStartAndSleep(benchmark::State& state) {
  static bool ready = start_engine();
  if (!ready) {
    state.SkipWithError("engine start failed");
    return;
  }
  const std::u16string count = u16(std::to_string(state.range(0)).c_str());
  double faults = 0;
  for (auto _ : state) {
    state.PauseTiming();
    LoadedProgram* program = loaded(u"starter");
    state.ResumeTiming();
    const long before = minor_faults();
    TaskContext* starter = nullptr;
    if (!program || MakeTask(program, &starter, -1) != 0 || !task_push_str(starter, u"starter") ||
        !task_push_str(starter, count.c_str())) {
      state.SkipWithError("MakeTask failed");
      return;
    }
    starter->argCount = 1;
    task_save_base(starter);
    while (g_run_list.head) schedule_passes(16);
    state.PauseTiming();
    faults += static_cast<double>(minor_faults() - before);
    if (tasks_created() < state.range(0) + 1) {
      state.SkipWithError("not every task started");
      break;
    }
    stop_all();
    TaskOnPymStop();
    TaskOnPymStart();
    malloc_trim(0);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["faults_per_task"] =
      faults / static_cast<double>(state.iterations()) / static_cast<double>(state.range(0));
}

}  // namespace

BENCHMARK(BM_TasksLooping)->Arg(1)->Arg(100)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TasksLoopingShuffled)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TasksStartAndSleep)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
