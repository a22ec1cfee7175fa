// Load and save of a project of 1,000 files: the bytes alone, the project
// file's parse, the document's open (parse, tree, tree state) and its save
// (project file written through a temporary file and renamed).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/debug.h"
#include "platform/path.h"
#include "wbproject/project_doc.h"
#include "wbproject/project_file.h"

namespace {

constexpr int kPrograms = 100;
constexpr int kFilesPerProgram = 9;  // with the project file: 1,000 entries and a plug-in

// The project file alone, written once and shared by all benchmarks here. The program and function
// files it names are not created; only their names matter.
struct ProjectOnDisk {
  ProjectOnDisk() {
    char pattern[] = "/tmp/wbbenchXXXXXX";
    dir = mkdtemp(pattern);
    path = dir + "/Big.gkp";
    wb::ProjectFile file;
    file.szSettingsFilename = "Big.pym";
    file.szProjectBaseName = "Big";
    file.entries.push_back("Big.gkp");
    // Each program adds nine entries, its .ks and eight .fun files as f runs from 1 to 8, which
    // makes 900 for the 100 programs.
    for (int p = 0; p < kPrograms; ++p) {
      file.entries.push_back("program" + std::to_string(p) + ".ks");
      for (int f = 1; f < kFilesPerProgram; ++f)
        file.entries.push_back("functions_of_program" + std::to_string(p) + "_" + std::to_string(f) + ".fun");
    }
    file.entries.push_back("/opt/qel/lib/qel/dbplug.dll");
    plat::WriteFileAtomic(path, wb::WriteProjectFile(file));
  }
  ~ProjectOnDisk() { std::filesystem::remove_all(dir); }
  std::string dir, path;
};

ProjectOnDisk& Project() {
  static ProjectOnDisk project;
  return project;
}

void BM_ReadBytesOnly(benchmark::State& state) {
  std::string bytes;
  for (auto _ : state) {
    plat::ReadWholeFile(Project().path, bytes);
    benchmark::DoNotOptimize(bytes.data());
  }
  // The size is that of the last read; the file does not change during the loop, so it holds for
  // every pass.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_ReadBytesOnly)->Unit(benchmark::kMillisecond);

void BM_ParseProjectFile(benchmark::State& state) {
  std::string bytes;
  // Read before the loop, so that only the parse is timed.
  plat::ReadWholeFile(Project().path, bytes);
  for (auto _ : state) {
    // A new object per pass, so that every parse starts with an empty entry list.
    wb::ProjectFile file;
    wb::ReadProjectFile(bytes, Project().path, file);
    benchmark::DoNotOptimize(file.entries.data());
  }
}
BENCHMARK(BM_ParseProjectFile)->Unit(benchmark::kMillisecond);

void BM_OpenDocument(benchmark::State& state) {
  for (auto _ : state) {
    // The document is made and destroyed inside the loop, so both are part of the time, along with
    // the open.
    wb::CProjectDoc doc;
    if (!doc.OnOpenDocument(Project().path)) state.SkipWithError("open failed");
    benchmark::DoNotOptimize(doc.tree().root().children.size());
  }
}
BENCHMARK(BM_OpenDocument)->Unit(benchmark::kMillisecond);

void BM_SaveDocument(benchmark::State& state) {
  // Opened once; each pass then writes the same unchanged document over the fixture's file. Being
  // registered last, it runs after the benchmarks that read that file.
  wb::CProjectDoc doc;
  doc.OnOpenDocument(Project().path);
  for (auto _ : state)
    if (!doc.SaveProject()) state.SkipWithError("save failed");
}
BENCHMARK(BM_SaveDocument)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
