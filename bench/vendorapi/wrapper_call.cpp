// One vendor call: straight to the fake library's function, through its traced
// wrapper with tracing off, and through it with the start switches (result
// and device-event lines; a successful call then writes one result line).
// dx_close takes a plain number; dx_stopch a channel whose name every traced
// call asks the event library for, so it makes a second vendor call.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/dynlib.h"
#include "vendor/voice.h"
#include "vendorapi/trace.h"
#include "vendorfake.h"

namespace {

// A log that formats each line and keeps none of them.
int FormatOnly(const char* fmt, ...) {
  char line[1024];
  va_list ap;
  va_start(ap, fmt);
  int n = std::vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  benchmark::DoNotOptimize(line);
  return n;
}

struct Direct {
  decltype(&dx_close) close = nullptr;
  decltype(&dx_stopch) stopch = nullptr;
};

// The client module and the fakes on the library path, the families bound.
Direct Setup() {
  char pattern[] = "/tmp/vendorapi-bench-XXXXXX";
  if (!mkdtemp(pattern)) return {};
  std::string dir = pattern;
  setenv("QEL_WINDIR", dir.c_str(), 1);
  setenv("QEL_RUNDIR", (dir + "/run").c_str(), 1);
  setenv("QEL_LIBPATH", VAPI_FAKES_DIR ":" VAPI_CLIENT_DIR, 1);
  std::ofstream(dir + "/Velim.INI") << "[VelimClients]\nvendorclient.dll\n";
  if (!LoadLibrary("vendorclient.dll")) return {};
  vfake_set_recording(0);
  SetLogNone();
  dx_close(0);
  SetLogWritef(&FormatOnly);
  Direct direct;
  HMODULE voice = LoadLibrary("LIBDXXMT.DLL");
  BindProc(voice, "dx_close", direct.close);
  BindProc(voice, "dx_stopch", direct.stopch);
  return direct;
}

const Direct& Fake() {
  static const Direct direct = Setup();
  return direct;
}

void BM_DirectClose(benchmark::State& state) {
  auto close = Fake().close;
  for (auto _ : state) benchmark::DoNotOptimize(close(5));
}

void BM_WrapperClose(benchmark::State& state) {
  Fake();
  SetDialogicAPILog(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(dx_close(5));
  SetLogNone();
}

void BM_DirectStopch(benchmark::State& state) {
  auto stopch = Fake().stopch;
  for (auto _ : state) benchmark::DoNotOptimize(stopch(5, EV_ASYNC));
}

void BM_WrapperStopch(benchmark::State& state) {
  Fake();
  SetDialogicAPILog(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(dx_stopch(5, EV_ASYNC));
  SetLogNone();
}

}  // namespace

BENCHMARK(BM_DirectClose);
BENCHMARK(BM_WrapperClose)->Arg(0)->Arg(LOG_DEFAULT);
BENCHMARK(BM_DirectStopch);
BENCHMARK(BM_WrapperStopch)->Arg(0)->Arg(LOG_DEFAULT);
BENCHMARK_MAIN();
