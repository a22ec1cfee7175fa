// Instructions per second of the scheduler with 1 to 10,000 tasks, each
// running an endless counting loop (one instruction per task per pass).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "engine/builtins.h"
#include "engine/log.h"
#include "engine/monitor.h"
#include "engine/scheduler.h"
#include "engine/task.h"
#include "platform/process.h"
#include "settings/settings.h"

namespace {

LoadedProgram* g_program = nullptr;

bool start_engine() {
  char tmpl[] = "/tmp/qel-engine-bench-XXXXXX";
  std::string dir = mkdtemp(tmpl);
  setenv("QEL_WINDIR", dir.c_str(), 1);
  setenv("QEL_RUNDIR", dir.c_str(), 1);
  if (chdir(dir.c_str()) != 0) return false;
  std::ofstream("bench.pym") << "[GUI]\nStopIfNoTasks=0\n[Task]\nMaxCount=10001\n[KLC]\nStackDepth=16\nStackSize=512\n";
  std::ofstream("loop.ks") << "dec\n  var i : 10;\nenddec\nprogram\n  while (1)\n    i++;\n  endwhile\nendprogram\n";
  std::string cmd = std::string(QEL_COMPILER_PATH) + " loop.ks bench.pym > /dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) return false;
  if (!settings_load(dir + "/bench.pym", [](const std::string&) {})) return false;
  register_core_builtins();
  if (!VariableOnPymStart() || !CommandWindowOnPymStart() || !LogOnPymStart() || !TaskOnPymStart())
    return false;
  return load_program(u"loop", &g_program) == 0;
}

void BM_TasksLooping(benchmark::State& state) {
  static bool ready = start_engine();
  if (!ready) {
    state.SkipWithError("engine start failed");
    return;
  }
  const int n = static_cast<int>(state.range(0));
  std::vector<TaskContext*> tasks;
  for (int i = 0; i < n; ++i) {
    TaskContext* t = nullptr;
    if (MakeTask(g_program, &t, -1) != 0) {
      state.SkipWithError("MakeTask failed");
      return;
    }
    tasks.push_back(t);
  }
  const int passes = std::max(16, 4000000 / n);
  for (auto _ : state)
    for (int p = 0; p < passes; p += 16) schedule_passes(16);
  state.SetItemsProcessed(state.iterations() * passes * static_cast<std::int64_t>(n));
  g_cur_task = nullptr;
  g_cur_task_nr = -1;
  for (TaskContext* t : tasks) StopTask(t, nullptr);
}

}  // namespace

BENCHMARK(BM_TasksLooping)->Arg(1)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
