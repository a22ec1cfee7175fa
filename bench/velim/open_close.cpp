// Opening and closing 1,000 devices through the device manager, each under
// its machine-wide resource claim, on one owner thread that pumps its queue
// until every device is Idle and, after the closes, until every device is
// gone. Two ways of asking: each resource by its own index, and "the first
// free one" over the whole range (which probes every held resource before it).
#include <benchmark/benchmark.h>

#include <vector>

#include "client/bench_env.h"
#include "platform/window.h"
#include "velim/dev.h"
#include "velim/devfactory.h"
#include "velim/devmgr.h"
#include "velim/routerinfo.h"

namespace {

constexpr int kDevices = 1000;

const STATETABLEROW kRows[] = {
    {DEVSTATE_Closed, COMMAND_Open, DEVSTATE_Opening},
    {DEVSTATE_Opening, COMMAND_NONE, DEVSTATE_Idle},
    {DEVSTATE_Opening, COMMAND_NONE, DEVSTATE_Closed},
    {DEVSTATE_Idle, COMMAND_Close, DEVSTATE_Closing},
    {DEVSTATE_Closing, COMMAND_NONE, DEVSTATE_Closed},
};

int g_live = 0;

class BenchTts : public CDev {
 public:
  BenchTts() { ++g_live; }
  ~BenchTts() override { --g_live; }
  static TECHTYPE GetClassTechType() { return TECHTYPE_NuTTS; }
  static RESTYPE GetClassResType() { return RESTYPE_TTS; }
  static bool GetClassRouterInfoFactory(CRouterInfoFactory** factory) {
    static TRouterInfoFactory<CRouterInfo> f;
    *factory = &f;
    return true;
  }
  RESTYPE GetResType() override { return RESTYPE_TTS; }
  TECHTYPE GetTechType() override { return TECHTYPE_NuTTS; }
  bool DoOpen() override { return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__); }
  bool DoClose() override { return SetState(DEVSTATE_Closed, true, __FILE__, __LINE__); }
  bool DoReset() override { return true; }
  bool DoAbort() override { return true; }
  bool DoEventNotify(const CEvent&) override { return true; }
  bool GetRouterInfoFactory(CRouterInfoFactory** factory) override {
    return GetClassRouterInfoFactory(factory);
  }
  bool DoListen(TECHTYPE, int) override { return false; }
  bool DoUnlisten() override { return false; }
  bool GetStateTable(const STATETABLEROW** rows, int* count) override {
    *rows = kRows;
    *count = static_cast<int>(std::size(kRows));
    return true;
  }
};

bool WriteProfile() {
  CTechProfile p;
  return p.Cd(REGID_TechTypes, ProfileNumber(0)) && p.SetInt(REGID_TechType, TECHTYPE_NuTTS) &&
         p.SetTechInt(TECHTYPE_NuTTS, REGID_TechType, TECHTYPE_NuTTS) &&
         p.SetTechInt(TECHTYPE_NuTTS, REGID_ResType, RESTYPE_TTS) &&
         p.SetTechInt(TECHTYPE_NuTTS, REGID_DevCount, kDevices) && p.CdRoot() &&
         p.SetInt(REGID_TechCount, 1);
}

void PumpWhile(bool (*busy)()) {
  MSG m;
  while (busy() && GetMessage(&m, 0, 0, 0) > 0) DispatchMessage(&m);
}

std::vector<CDev*> g_devs;

bool AnyOpening() {
  for (CDev* d : g_devs)
    if (d->GetState() != DEVSTATE_Idle) return true;
  return false;
}
bool AnyLeft() { return g_live > 0; }

// One round: open every device, wait for Idle, close them all, wait until gone.
bool Round(bool firstFree) {
  g_devs.clear();
  for (int k = 0; k < kDevices; ++k) {
    DEVOPENPARAMS p{20, RESTYPE_TTS, firstFree ? 0 : k, firstFree ? kDevices - 1 : k, nullptr};
    CDev* dev = nullptr;
    bool noneFree = false;
    if (!CDevMgr::Open(p, &dev, &noneFree) || noneFree) return false;
    g_devs.push_back(dev);
  }
  PumpWhile(&AnyOpening);
  for (CDev* d : g_devs)
    if (!CDevMgr::Close(*d)) return false;
  PumpWhile(&AnyLeft);
  return true;
}

void Run(benchmark::State& state, bool firstFree) {
  for (auto _ : state)
    if (!Round(firstFree)) {
      state.SkipWithError("open or close failed");
      break;
    }
  state.counters["devices_per_s"] =
      benchmark::Counter(static_cast<double>(kDevices), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_OpenCloseByIndex(benchmark::State& state) { Run(state, false); }
void BM_OpenCloseFirstFree(benchmark::State& state) { Run(state, true); }
BENCHMARK(BM_OpenCloseByIndex)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenCloseFirstFree)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (velimbench::UsePrivateDirs().empty() || !WriteProfile()) return 1;
  SetDevClass(TECHTYPE_NuTTS, DevClassOf<BenchTts>());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  CDevMgr::ShutdownHACK();
  return 0;
}
