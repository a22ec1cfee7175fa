// The profile editor's change list and merge of two 50,000-line profiles,
// and Edit Multiple IDs setting one key on 1,000 devices of a 50,000-line
// profile; diff and comm run on the same two files in the same run as the
// yardstick.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "change_list.h"
#include "edit_ids.h"
#include "editor/source_doc_store.h"
#include "profile_files.h"
#include "profile_line_op.h"

namespace {

constexpr int kDevices = 1000;
constexpr int kKeysPerDevice = 49;  // with the technology's lines: 50,000 lines
constexpr int kChangeEvery = 50;    // one changed and one deleted line in 50 devices' worth

struct Workspace {
  Workspace() {
    char pattern[] = "/tmp/profeditbenchXXXXXX";
    dir = mkdtemp(pattern);
    std::filesystem::current_path(dir);
    std::ofstream scan(profedit::kScanBaseline), profile(profedit::kProfileText);
    const std::string head = "\\VelimBuildDate=Resource Manager Built Nov  6 2006 13:22:19\n\\TechCount=1\n"
                             "\\TechTypes[0]\\TechType=R4DxMedia\n\\Techs[R4DxMedia]\\DevCount=" +
                             std::to_string(kDevices) + "\n";
    scan << head;
    profile << head;
    for (int d = 0; d < kDevices; ++d)
      for (int k = 0; k < kKeysPerDevice; ++k) {
        const std::string line = "\\Techs[R4DxMedia]\\Devs[" + std::to_string(d) + "]\\Key" + std::to_string(k) + "=" +
                                 std::to_string(d * k) + "\n";
        scan << line;
        const int n = d * kKeysPerDevice + k;
        if (n % (kChangeEvery * kKeysPerDevice) == 1) continue;  // deleted
        profile << (n % (kChangeEvery * kKeysPerDevice) == 0 ? line.substr(0, line.size() - 1) + "0\n" : line);
      }
    scan.close();
    profile.close();
    if (!profedit::CreateChangeList()) std::abort();
    Shell("sort ProfileScan.txt > scan.sorted && sort profcli.txt > profile.sorted");
  }
  ~Workspace() { std::filesystem::remove_all(dir); }
  static void Shell(const std::string& command) {
    if (std::system(command.c_str()) > 256) std::abort();  // diff's 1 means "differ"
  }
  std::string dir;
};

Workspace& Shared() {
  static Workspace w;
  return w;
}

void BM_ChangeList(benchmark::State& state) {
  Shared();
  for (auto _ : state)
    if (!profedit::CreateChangeList()) state.SkipWithError("change list failed");
}
BENCHMARK(BM_ChangeList)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Merge(benchmark::State& state) {
  Shared();
  for (auto _ : state)
    if (!profedit::WriteMergeFile()) state.SkipWithError("merge failed");
}
BENCHMARK(BM_Merge)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Diff(benchmark::State& state) {
  Shared();
  for (auto _ : state) Workspace::Shell("diff ProfileScan.txt profcli.txt > /dev/null");
}
BENCHMARK(BM_Diff)->Unit(benchmark::kMillisecond)->UseRealTime();

// comm on files sorted beforehand: the set difference the change list is.
void BM_CommSorted(benchmark::State& state) {
  Shared();
  for (auto _ : state) Workspace::Shell("comm -3 scan.sorted profile.sorted > /dev/null");
}
BENCHMARK(BM_CommSorted)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EditMultipleIds(benchmark::State& state) {
  Shared();
  profedit::CEditIdsModel model;
  if (!model.Start(profedit::kProfileText)) std::abort();
  for (auto _ : state) {
    state.PauseTiming();
    editor::CSourceDocTemplMfc<char> doc;
    doc.Load(profedit::kProfileText);
    state.ResumeTiming();
    const bool ok = model.ApplyTechnology("R4DxMedia", {}, "Key48", "set",
                                          [&](const std::string& path, const std::string& line) {
                                            return profedit::SetProfileLine(doc, path, line);
                                          });
    if (!ok) state.SkipWithError("apply failed");
  }
}
BENCHMARK(BM_EditMultipleIds)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
