// What the simulated board costs per line: the scripted callers of the load
// test (ring, a 2 s prompt, four digits, hang up after 10 s) against the answering
// client on N lines, in time ten times faster than real (the board does not
// wait for its application, so a faster clock would ring callers off before
// the client answers). Reported per line and simulated second: the process's
// CPU time (the board's clock and bus, its event thread and the trivial
// client), and how many lines one CPU could keep in real time.
#include <benchmark/benchmark.h>

#include <ctime>

#include "sim/board.h"
#include "tests/load_client.h"

namespace {

constexpr double kScale = 10;
constexpr long kWaitMs = 60000;

std::string Prompt() {
  std::string s(16000, '\0');
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>(i * 7 + (i >> 8));
  return s;
}

void ScriptedLines(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  if (std::string why = simboard::Configure(simtest::LoadInventory(lines, kScale)); !why.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  const std::string prompt = Prompt();
  double cpuSeconds = 0, simSeconds = 0;
  for (auto _ : state) {
    simboard::Reset();
    simtest::LoadClient client(prompt);
    if (std::string why = client.Open(); !why.empty()) {
      state.SkipWithError(why.c_str());
      return;
    }
    int64_t simStart = simboard::Now();
    std::clock_t cpuStart = std::clock();
    if (std::string why = simboard::RunScript(simtest::kLoadScript); !why.empty()) {
      state.SkipWithError(why.c_str());
      return;
    }
    if (!simboard::WaitUntil([&] { return client.Finished() == lines; }, kWaitMs)) {
      state.SkipWithError(("calls did not finish: " + client.Failure()).c_str());
      return;
    }
    cpuSeconds += static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    simSeconds += static_cast<double>(simboard::Now() - simStart) / 1000;
  }
  double perLine = cpuSeconds / (lines * simSeconds);
  state.counters["cpu_us_per_line_sim_s"] = perLine * 1e6;
  state.counters["lines_per_cpu_realtime"] = 1 / perLine;
  state.counters["sim_s"] = simSeconds / static_cast<double>(state.iterations());
}

BENCHMARK(ScriptedLines)->Arg(24)->Arg(96)->Arg(240)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
