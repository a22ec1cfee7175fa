// The workbench's build sequence against a shell loop: a project of 50
// programs compiled through the workbench (one compile started at each
// "Compilation Complete", the log scanned, the Output window filled) and the
// same 50 compiles started one after the other by a plain loop; the counter
// "ratio" is the workbench's time over the loop's. And a task-list snapshot
// of 1,000 tasks parsed and shown in the Current Task bar.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "build_controller.h"
#include "main_frame.h"
#include "platform/debug.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/sync.h"
#include "task_list_frame.h"
#include "wbproject/project_doc.h"
#include "wbshell/profile.h"
#include "workbench_app.h"

namespace {

// One compile per program on each side of the comparison, so a pass of the build benchmark runs
// 100 compiles, 50 through the workbench and 50 in the loop.
constexpr int kPrograms = 50;
constexpr int kTasks = 1000;
constexpr int kTaskPrograms = 20;
using Clock = std::chrono::steady_clock;

// A settings folder and a saved project, built once by the first call of world() and removed when
// the static is destroyed at exit. The environment variable and the settings are written in the
// constructor, so world() has to run before a CWorkbenchApp is made.
struct World {
  World() {
    char pattern[] = "/tmp/wbbuildbenchXXXXXX";
    dir = mkdtemp(pattern);
    setenv("QEL_WINDIR", dir.c_str(), 1);
    plat::RegSetString(HKEY_LOCAL_MACHINE, wb::kQelKey, "InstallDirectory", dir);
    wb::Profile::WriteInt("Window", "StartWindowShow", 0);
    project = dir + "/Big.gkp";
    std::ofstream(dir + "/Big.pym") << "[AutoStart]\n";
    wb::CProjectDoc doc;
    doc.SetProjectPath(project);
    for (int p = 0; p < kPrograms; ++p) {
      std::string name = "program" + std::to_string(p) + ".ks";
      std::ofstream(dir + "/" + name) << "program\n  pymlog(\"program " << p << "\");\nendprogram\n";
      doc.AddFile(name, "", false);
    }
    doc.SaveProject();
  }
  ~World() { std::filesystem::remove_all(dir); }
  std::string dir, project;
};

World& world() {
  static World w;
  return w;
}

// Returns the seconds for 50 compiles, each waited for before the next starts. The file names are
// relative and resolve against workingDir. Every compile truncates the same log, so afterwards it
// holds the last one's output.
double ShellLoop() {
  auto start = Clock::now();
  for (int p = 0; p < kPrograms; ++p) {
    int log = open((world().dir + "/loop.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    plat::SpawnOptions options;
    options.workingDir = world().dir;
    options.stdoutFd = options.stderrFd = log;
    HANDLE child = plat::Spawn({QEL_BIN_DIR "/compiler", "Big.pym", "program" + std::to_string(p) + ".ks"}, options);
    close(log);
    WaitForSingleObject(child, INFINITE);
    CloseHandle(child);
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_Compile50ProgramsThroughTheWorkbench(benchmark::State& state) {
  wb::CWorkbenchApp app(wb::AppOptions{QEL_BIN_DIR, false});
  app.InitInstance({world().project});
  wb::CBuildController& build = *app.build();
  double workbench = 0, loop = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    // OnCompile only starts the sequence; the loop below pumps events until the driver is idle and
    // the sequence has ended. WaitForMoreEvents sleeps between events, so waiting does not take
    // processor time from the compiles.
    build.sequence().OnCompile({"", true});
    while (build.driver().busy() || build.sequence().active()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    workbench += seconds;
    // Only the workbench's share is reported as the iteration's time. The shell loop runs in the
    // same iteration, under the same machine load, but goes only into the ratio.
    state.SetIterationTime(seconds);
    loop += ShellLoop();
  }
  // Total seconds to milliseconds for one program: 7.5 s over 3 iterations gives 7500 / 3 / 50 =
  // 50 ms. The ratio needs no such division, as both sums cover the same iterations.
  state.counters["per_program_ms"] = 1000 * workbench / double(state.iterations()) / kPrograms;
  state.counters["ratio"] = workbench / loop;
}

void BM_TaskList1000(benchmark::State& state) {
  kdm::TaskList list;
  // Paths differ in one letter, 'a' for program 0 up to 't' for program 19. Tasks are dealt out by
  // t % 20, which gives each program 50.
  for (int p = 0; p < kTaskPrograms; ++p) list.programs.push_back(u"/nowhere/program" + std::u16string(1, u'a' + p) + u".kx");
  for (int t = 0; t < kTasks; ++t)
    list.tasks.push_back({static_cast<std::int16_t>(t % kTaskPrograms), t % 7 + 1, 100 + t});
  std::vector<std::uint8_t> message = kdm::BuildTaskList(list);
  world();  // the settings folder, without the welcome dialog
  // The frame is handed the block behind the header. The span only points into message, which must
  // therefore stay alive and unchanged through the loop.
  std::span<const std::uint8_t> block(message.data() + kdm::kHeaderBytes, message.size() - kdm::kHeaderBytes);
  wb::CWorkbenchApp app(wb::AppOptions{QEL_BIN_DIR, false});
  app.InitInstance({});
  wb::CTaskListFrame* tasks = app.frame()->taskList();
  for (auto _ : state) tasks->OnTaskListBlock(block);
}

// The count is fixed at 3 because each iteration costs 100 compiler processes; UseManualTime makes
// the library take the value given to SetIterationTime.
BENCHMARK(BM_Compile50ProgramsThroughTheWorkbench)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TaskList1000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // With an empty hook no message box opens, which would otherwise stop an unattended run.
  plat::SetMessageBoxHook({});
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
