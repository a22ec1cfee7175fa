// The object benchmarks: creation by ProgID against new, calls through
// IDispatch against the vtable, event delivery, the log client, and calls on
// the simulated board beside the engine.
#include "bench_env.h"
#include "voice_lines.h"

#include <benchmark/benchmark.h>

#include <cstring>

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], kVoiceLinesArg) == 0) return ServeVoiceLines(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (!PrepareBenchMachine()) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  EndBenchMachine();
  return 0;
}
