// The object benchmarks: creation by ProgID against new, calls through
// IDispatch against the vtable, event delivery, and the log client.
#include "bench_env.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!PrepareBenchMachine()) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  EndBenchMachine();
  return 0;
}
