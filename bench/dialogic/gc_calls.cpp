// Call set-up and tear-down on the call-control trunks of four simulated E1
// spans (120 time slots) through the device manager, in scaled time. Every
// round rings all 120 slots, accepts each offered call (InboundRinging to
// Connected), then hangs each up from the trunk (Disconnecting to Idle).
// Run with the vendor trace off and with the trace word the layer starts
// with (result and event lines), written to a file as the log would be.
//
// Reported:
// - calls_per_s: complete calls (set-up and tear-down) per second;
// - setup_ms, teardown_ms: real time of one round's set-ups and tear-downs;
// - cpu_ms_per_call: the process's CPU time (board clock, event pump,
//   trunks, wrappers) per call.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/bench_env.h"
#include "platform/window.h"
#include "sim/board.h"
#include "vendorapi/trace.h"
#include "velim/devmgr.h"
#include "velim/devmonitor.h"
#include "velim/profile.h"
#include "velim/r4gctrunkscanner.h"
#include "velim/scanmgr.h"
#include "velim/trunkdev.h"

namespace {

constexpr int kSpans = 4;
constexpr int kSlotsPerSpan = 30;
constexpr int kTrunks = kSpans * kSlotsPerSpan;
constexpr int kWaitMs = 60000;
// Simulated milliseconds per real one: the network's answers (tens of
// simulated ms) cost no real time, so the figures are the stack's own.
constexpr int kTimeScale = 1000;

using Clock = std::chrono::steady_clock;

FILE* g_trace = nullptr;

int TraceLine(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int n = std::vfprintf(g_trace, fmt, ap);
  va_end(ap);
  return n;
}

std::string Inventory() {
  std::string text = "[Simulator]\nControl=off\nCapture=off\nTimeScale=" + std::to_string(kTimeScale) + "\n";
  for (int b = 1; b <= kSpans; ++b) text += "[Board" + std::to_string(b) + "]\nKind=digital\nSpan=isdn\nChannels=30\n";
  return text;
}

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

bool PumpUntil(const std::function<bool()>& done) {
  const auto end = Clock::now() + std::chrono::milliseconds(kWaitMs);
  MSG msg;
  while (!done()) {
    if (Clock::now() > end) return false;
    if (PeekMessage(&msg, 0, 0, 0, PM_REMOVE))
      DispatchMessage(&msg);
    else
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
  return true;
}

class Spans {
 public:
  // The scan of the spans into the profile, every slot taking calls
  // without a voice channel.
  std::string Scan() {
    if (std::string why = simboard::Configure(Inventory()); !why.empty()) return why;
    CR4GcTrunkScanner scanner;
    CQuietScanMonitor quiet;
    CTechProfile profile;
    if (!CScanMgr::RegisterScanner(scanner, quiet) || !CScanMgr::Scan(profile, quiet)) return "the scan failed";
    int count = 0;
    if (!profile.GetTechInt(TECHTYPE_R4GcTrunk, REGID_DevCount, &count) || count != kTrunks)
      return "the scan found " + std::to_string(count) + " trunks";
    for (int i = 0; i < kTrunks; ++i)
      if (!profile.SetDevBool(TECHTYPE_R4GcTrunk, i, REGID_NeedMediaForIncomingCall, false))
        return "the profile refused a setting";
    return {};
  }

  std::string Open() {
    for (int i = 0; i < kTrunks; ++i) {
      monitors_.push_back(std::make_unique<CDevMonitor>());
      DEVOPENPARAMS p{20, RESTYPE_Trunk, i, i, monitors_.back().get()};
      CDev* dev = nullptr;
      bool noneFree = false;
      if (!CDevMgr::Open(p, &dev, &noneFree) || noneFree) return "trunk " + std::to_string(i) + " does not open";
      trunks_.push_back(static_cast<CTrunkDev*>(dev));
    }
    if (!All(DEVSTATE_Idle)) return "the trunks did not reach Idle";
    for (CTrunkDev* t : trunks_)
      if (!t->EnableIncomingCalls()) return "incoming calls were refused";
    return {};
  }

  void Close() {
    for (CTrunkDev* t : trunks_) CDevMgr::Close(*t);
    trunks_.clear();
  }

  // One round; its two halves' real times in ms.
  bool Round(double* setupMs, double* teardownMs) {
    const auto start = Clock::now();
    for (int line = 1; line <= kTrunks; ++line)
      if (!simboard::Ring(line, {"5551234", "800", "", false, 0}).empty()) return false;
    if (!All(DEVSTATE_InboundRinging)) return false;
    for (CTrunkDev* t : trunks_)
      if (!t->Accept()) return false;
    if (!All(DEVSTATE_Connected)) return false;
    const auto connected = Clock::now();
    for (CTrunkDev* t : trunks_)
      if (!t->Disconnect()) return false;
    if (!All(DEVSTATE_Idle)) return false;
    *setupMs = std::chrono::duration<double, std::milli>(connected - start).count();
    *teardownMs = std::chrono::duration<double, std::milli>(Clock::now() - connected).count();
    return true;
  }

 private:
  bool All(DEVSTATE state) {
    return PumpUntil([&] {
      for (CTrunkDev* t : trunks_)
        if (t->GetState() != state) return false;
      return true;
    });
  }

  // A client's monitor per trunk that looks at nothing.
  std::vector<std::unique_ptr<CDevMonitor>> monitors_;
  std::vector<CTrunkDev*> trunks_;
};

Spans* g_spans = nullptr;

void BM_GcCalls(benchmark::State& state) {
  const bool traced = state.range(0) != 0;
  SetDialogicAPILog(traced ? LOG_DEFAULT : 0);
  double setup = 0, teardown = 0, cpu = 0;
  for (auto _ : state) {
    double s = 0, t = 0;
    const double before = CpuSeconds();
    if (!g_spans->Round(&s, &t)) {
      state.SkipWithError("a call did not complete");
      break;
    }
    cpu += CpuSeconds() - before;
    setup += s, teardown += t;
  }
  SetDialogicAPILog(0);
  const double rounds = static_cast<double>(state.iterations());
  state.counters["calls_per_s"] = benchmark::Counter(kTrunks, benchmark::Counter::kIsIterationInvariantRate);
  if (rounds > 0) {
    state.counters["setup_ms"] = setup / rounds;
    state.counters["teardown_ms"] = teardown / rounds;
    state.counters["cpu_ms_per_call"] = cpu * 1000 / (rounds * kTrunks);
  }
}
BENCHMARK(BM_GcCalls)->ArgName("trace")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = velimbench::UsePrivateDirs();
  if (dir.empty()) return 1;
  g_trace = std::fopen((dir + "/gc_trace.log").c_str(), "w");
  if (!g_trace) return 1;
  Spans spans;
  std::string why = spans.Scan();
  if (why.empty()) why = spans.Open();
  if (!why.empty()) {
    std::fprintf(stderr, "gc_calls: %s\n", why.c_str());
    return 1;
  }
  // After the layer's first use, which installs the client's writer.
  SetLogWritef(&TraceLine);
  g_spans = &spans;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  spans.Close();
  CDevMgr::ShutdownHACK();
  std::fclose(g_trace);
  return 0;
}
