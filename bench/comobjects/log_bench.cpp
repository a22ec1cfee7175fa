// The log client into the stand-in log server: lines per second from 1, 8
// and 32 threads (a client each), and one member's cost with the object's
// log off (Log 0) and detailed (Log 2).
#include "voice_object.h"

#include "bench_env.h"
#include "comobject/log_file.h"

#include <benchmark/benchmark.h>

namespace {

void BM_LogLines(benchmark::State& state) {
  CLogFile log;
  log.SetName("P000T000 B[i00]");
  long n = 0;
  for (auto _ : state) log.Print("benchmark line %ld of a client's log\n", ++n);
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LogLines)->Threads(1)->Threads(8)->Threads(32)->UseRealTime();

// GetLogLevel writes its "@m" and "@M" lines from level 1 up.
void BM_MemberAtLogLevel(benchmark::State& state) {
  auto* voice = new CVoiceObj;
  voice->put_Log(static_cast<LOG_LEVEL>(state.range(0)));
  for (auto _ : state) {
    LOG_LEVEL level{};
    voice->GetLogLevel(&level);
    benchmark::DoNotOptimize(level);
  }
  voice->Release();
  PumpQueued();
}
BENCHMARK(BM_MemberAtLogLevel)->Arg(0)->Arg(2);

}  // namespace
