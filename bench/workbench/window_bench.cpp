// The workbench's windows: from the start of the application object to the
// first shown main window (empty, and with a project of 1,000 files), the
// engine's host window shown in the same run for comparison, 10,000 lines
// appended to the Output window and the tree of a 1,000-file project shown
// in the Project window. Runs on the platform Qt is given (offscreen, or xcb
// under xvfb-run).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QWindow>
#include <filesystem>

#include "host_window.h"
#include "main_frame.h"
#include "output_bar.h"
#include "platform/debug.h"
#include "platform/registry.h"
#include "project_bar.h"
#include "wbproject/project_doc.h"
#include "wbshell/profile.h"
#include "workbench_app.h"

namespace {

constexpr int kPrograms = 100;
constexpr int kFilesPerProgram = 9;  // with the project file: 1,000 entries
constexpr int kOutputLines = 10000;

// A Windows folder of its own (no welcome dialog) and a saved project.
struct World {
  World() {
    char pattern[] = "/tmp/wbwinbenchXXXXXX";
    dir = mkdtemp(pattern);
    setenv("QEL_WINDIR", dir.c_str(), 1);
    plat::RegSetString(HKEY_LOCAL_MACHINE, wb::kQelKey, "InstallDirectory", dir);
    wb::Profile::WriteInt("Window", "StartWindowShow", 0);
    project = dir + "/Big.gkp";
    wb::CProjectDoc doc;
    doc.SetProjectPath(project);
    for (int p = 0; p < kPrograms; ++p) {
      doc.AddFile("program" + std::to_string(p) + ".ks", "", false);
      for (int f = 1; f < kFilesPerProgram; ++f)
        doc.AddFile("functions_of_program" + std::to_string(p) + "_" + std::to_string(f) + ".fun",
                    "Application program" + std::to_string(p), false);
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

void WaitExposed(QWidget* window) {
  while (!window->windowHandle() || !window->windowHandle()->isExposed()) QApplication::processEvents();
}

void StartWorkbench(benchmark::State& state, const std::vector<std::string>& args) {
  for (auto _ : state) {
    wb::CWorkbenchApp app(wb::AppOptions{world().dir, false});
    app.InitInstance(args);
    WaitExposed(app.frame());
    state.PauseTiming();
    app.frame()->close();
    QApplication::processEvents();
    state.ResumeTiming();
  }
}

void BM_FirstShownEmpty(benchmark::State& state) { StartWorkbench(state, {}); }
void BM_FirstShownProject1000(benchmark::State& state) { StartWorkbench(state, {world().project}); }

void BM_EngineHostWindowShown(benchmark::State& state) {
  for (auto _ : state) {
    HostWindow host;
    host.view()->show();
    WaitExposed(host.view());
  }
}

void BM_OutputAppend10000(benchmark::State& state) {
  wb::CWorkbenchApp app(wb::AppOptions{world().dir, false});
  app.InitInstance({});
  app.frame()->ShowOutputBar();
  for (auto _ : state) {
    for (int i = 0; i < kOutputLines; ++i)
      app.frame()->AddOutputLine(QString("program%1.ks(%2) : compiling line %2").arg(i % kPrograms).arg(i));
    QApplication::processEvents();
    state.PauseTiming();
    app.frame()->outputBar()->ResetList();
    state.ResumeTiming();
  }
}

void BM_ProjectTree1000(benchmark::State& state) {
  wb::CWorkbenchApp app(wb::AppOptions{world().dir, false});
  app.InitInstance({});
  wb::CProjectDoc doc;
  doc.OnOpenDocument(world().project);
  app.frame()->projectBar()->show();
  for (auto _ : state) {
    app.frame()->projectBar()->ShowTree(doc.tree().root());
    QApplication::processEvents();
  }
}

BENCHMARK(BM_FirstShownEmpty)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstShownProject1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineHostWindowShown)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OutputAppend10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectTree1000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Boxes (a missing installation's files) go to stderr, never up a dialog.
  plat::SetMessageBoxHook({});
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
