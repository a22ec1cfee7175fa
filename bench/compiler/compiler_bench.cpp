// Compiles a generated 100,000-line program in memory and reports lines per
// second. "--emit-source FILE" and "--emit-lua FILE" write the generated
// programs for compare.sh instead of running the benchmark.
#include "compilation.h"
#include "program_generator.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <unistd.h>

namespace {

// Sets the number of functions, 100000 / 40 = 2500. With declarations, calls and 42 lines per
// function the text has 107,705 lines, so the rates use the counted figure.
constexpr int kLines = 100000;

long countLines(const std::string& text) {
  return static_cast<long>(std::count(text.begin(), text.end(), '\n'));
}

void BM_Compile100kLines(benchmark::State& state) {
  const std::string source = qelbench::generateProgram(kLines, false);
  // Diagnostics go to /dev/null, so printing them does not disturb the timing.
  std::FILE* sink = std::fopen("/dev/null", "w");
  qelc::CompilerSettings settings;
  for (auto _ : state) {
    // Each iteration starts with fresh diagnostics and a fresh compilation, so nothing is carried
    // over; the source is generated once, outside the timed loop.
    qelc::Diagnostics diag(sink);
    qelc::Compilation unit(settings, diag);
    unit.declareSettingsConstants();
    bool ok = unit.compile("bench.ks", source);
    if (!ok) state.SkipWithError("the generated program does not compile");
    benchmark::DoNotOptimize(unit.code().bytes().data());
  }
  std::fclose(sink);
  long lines = countLines(source);
  state.counters["lines"] = static_cast<double>(lines);
  // The rate multiplies the lines by the iterations and divides by the time: 107,705 lines at 50
  // ms each show as about 2.15 million per second.
  state.counters["lines_per_second"] =
      benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Compile100kLines)->Unit(benchmark::kMillisecond);

// The same compilation followed by writing the program file.
void BM_CompileAndWrite100kLines(benchmark::State& state) {
  const std::string source = qelbench::generateProgram(kLines, false);
  std::FILE* sink = std::fopen("/dev/null", "w");
  // The process id keeps benchmarks running side by side from writing the same file. Each
  // iteration overwrites it, and it is removed after the loop.
  std::string out = "/tmp/qelc-bench-" + std::to_string(getpid()) + ".kx";
  qelc::CompilerSettings settings;
  for (auto _ : state) {
    qelc::Diagnostics diag(sink);
    qelc::Compilation unit(settings, diag);
    unit.declareSettingsConstants();
    if (!unit.compile("bench.ks", source) || !unit.writeProgram(out))
      state.SkipWithError("the generated program was not written");
  }
  std::remove(out.c_str());
  std::fclose(sink);
  state.counters["lines_per_second"] = benchmark::Counter(
      static_cast<double>(countLines(source)), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CompileAndWrite100kLines)->Unit(benchmark::kMillisecond);

bool emit(const char* path, bool lua) {
  std::ofstream out(path, std::ios::binary);
  out << qelbench::generateProgram(kLines, lua);
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  // The emit modes are handled before the benchmark library sees the arguments. They need exactly
  // one file name; anything else falls through to a normal run.
  if (argc == 3 && std::strcmp(argv[1], "--emit-source") == 0) return emit(argv[2], false) ? 0 : 1;
  if (argc == 3 && std::strcmp(argv[1], "--emit-lua") == 0) return emit(argv[2], true) ? 0 : 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
