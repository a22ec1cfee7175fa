// Board switching round trips: one command from the board switching object
// to tests/fake_routing_service.py over the mailslots and its reply back,
// the member waiting for it, as the routing plug-in calls them. A program of
// its own: the object's mailslot thread is one per process.
#include "fake_log_server.h"
#include "icrobj.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "com/classreg.h"
#include "platform/ini.h"
#include "platform/process.h"
#include "platform/sync.h"
#include "platform/window.h"

namespace {

std::string g_dir;
HANDLE g_service = nullptr;
std::unique_ptr<FakeLogServer> g_log;
com::ComPtr<IIcrObj> g_icr;

HANDLE StartService() {
  int out[2];
  if (pipe(out) != 0) return nullptr;
  plat::SpawnOptions opt;
  opt.stdoutFd = out[1];
  HANDLE child = plat::Spawn({QEL_BENCH_PYTHON3, QEL_BENCH_FAKE_ROUTING_SERVICE, g_dir, "/dev/null"}, opt);
  close(out[1]);
  char ready[6] = {};
  const bool ok = child && read(out[0], ready, 5) == 5;
  close(out[0]);
  return ok ? child : nullptr;
}

bool Prepare() {
  char dir[] = "/tmp/qel-bench-icr-XXXXXX";
  if (!mkdtemp(dir)) return false;
  g_dir = dir;
  for (const char* name : {"QEL_WINDIR", "QEL_RUNDIR", "XDG_CONFIG_HOME"}) setenv(name, dir, 1);
  setenv("QEL_PYTHON3", QEL_BENCH_PYTHON3, 1);
  setenv("QEL_FAKE_LOG_SERVER", QEL_BENCH_FAKE_LOG_SERVER, 1);
  plat::IniSet("WYX.INI", "Control", "ErrorPopup", "No");
  plat::IniSet("WYX.INI", "Control", "LogForce", "No");
  g_log = std::make_unique<FakeLogServer>("x-refused-x", true);
  g_service = StartService();
  char lib[PATH_MAX];
  if (!g_log->Ready() || !g_service || !realpath(QEL_BENCH_ICROBJ_LIB, lib) || com::RegisterServerLibrary(lib) != S_OK) {
    std::fprintf(stderr, "bench_icrobj: cannot set up the log server, the routing service or the object\n");
    return false;
  }
  CLSID clsid{};
  return CLSIDFromProgID(u"Halvern.IcrObj.9.2", &clsid) == S_OK &&
         CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IIcrObj, g_icr.PutVoid()) == S_OK;
}

void End() {
  g_icr.Reset();
  if (g_service) {
    plat::TerminateProcessHandle(g_service, 15);
    WaitForSingleObject(g_service, 5000);
    CloseHandle(g_service);
  }
  g_log.reset();
  std::system(("rm -rf '" + g_dir + "'").c_str());
}

// A switching command (UnListen) per iteration, the object's log at the
// level of the argument (0: off, 1: the member's lines).
void BM_IcrRoundTrip(benchmark::State& state) {
  g_icr->SetLogLevel(static_cast<LOG_LEVEL>(state.range(0)));
  for (auto _ : state)
    if (g_icr->UnListen(0, 5) != S_OK) state.SkipWithError("UnListen failed");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IcrRoundTrip)->Arg(0)->Arg(1)->UseRealTime();

// A query answered with a number (GetScBusCount).
void BM_IcrQuery(benchmark::State& state) {
  g_icr->SetLogLevel(LOG_Disabled);
  LONG n = 0;
  for (auto _ : state)
    if (g_icr->GetScBusCount(1, &n) != S_OK) state.SkipWithError("GetScBusCount failed");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IcrQuery)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!Prepare()) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  End();
  return 0;
}
