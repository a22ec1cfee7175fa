// The conference and fax objects on the simulated board, driven through
// IDispatch as a script host drives them:
//   BM_ConfAddRemoveParty   one AddParty and one RemoveParty of a trunk (held
//                           by a voice object) on a conference of a DCB
//                           resource; pairs per second
//   BM_FaxPagesToReceiver   a fax object sends a TIFF of kFaxPages pages and
//                           the board's receiver writes them to its outbox;
//                           pages per second, the board's page time shortened
//                           by its time scale (kFaxTimeScale)
#include "fake_log_server.h"
#include "fax_pages.h"

#include "com/classreg.h"
#include "com/dispatch.h"
#include "com/olecontrol.h"
#include "com/variant.h"
#include "platform/ini.h"
#include "platform/window.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kFaxPages = 10;
// One simulated page of 2 s takes 2 ms of real time.
constexpr int kFaxTimeScale = 1000;
constexpr long kResTypeTrunk = 1;
constexpr long kDevStateIdle = 3;

std::string g_dir;
FakeLogServer* g_server = nullptr;

bool WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out.flush());
}

void Pump() {
  MSG msg;
  while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
}

com::ComPtr<IDispatch> Create(const char16_t* progId) {
  CLSID clsid{};
  com::ComPtr<IDispatch> object;
  if (CLSIDFromProgID(progId, &clsid) == S_OK)
    CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, object.PutVoid());
  return object;
}

HRESULT Call(IDispatch* object, const char16_t* name, std::vector<com::Variant> args = {},
             com::Variant* result = nullptr) {
  com::Variant ignored;
  return com::CallByName(object, name, DISPATCH_METHOD, args.data(), static_cast<UINT>(args.size()),
                         result ? result : &ignored);
}

com::Variant I(long v) { return com::Variant::I4(static_cast<LONG>(v)); }
com::Variant S(const std::string& text) { return com::Variant::Utf8(text); }

// The board (four analog lines with fax resources, a DCB conference board),
// its profile scanned by profcli, the object libraries registered and the
// stand-in log server counting lines.
bool PrepareBoard() {
  char dir[] = "/tmp/qel-bench-conffax-XXXXXX";
  if (!mkdtemp(dir)) return false;
  g_dir = dir;
  setenv("QEL_WINDIR", dir, 1);
  setenv("QEL_RUNDIR", dir, 1);
  setenv("XDG_CONFIG_HOME", dir, 1);
  setenv("QEL_LIBPATH", QEL_BENCH_LIB_DIR, 1);
  setenv("QEL_PYTHON3", QEL_BENCH_PYTHON3, 1);
  setenv("QEL_FAKE_LOG_SERVER", QEL_BENCH_FAKE_LOG_SERVER, 1);
  const std::string board = g_dir + "/board.ini";
  if (!WriteText(board, "[Simulator]\nControl=off\nCapture=off\nTimeScale=" + std::to_string(kFaxTimeScale) +
                            "\nFaxOutbox=" + g_dir +
                            "/outbox\n[Board1]\nKind=analog\nChannels=4\nFaxChannels=4\n"
                            "[Board2]\nKind=conference\nStyle=dcb\nDsps=1\nResources=12\n"))
    return false;
  setenv("QEL_SIMBOARD", board.c_str(), 1);
  if (!WriteText(g_dir + "/Velim.INI",
                 "[Profile]\nPath=Profile\n[ProfileExcludeTechnologies]\nR4CnfConf\nWaveMedia\n"
                 "SimTrunk\nSimMedia\nSapiTTS\nSapi5TTS\nSapi5VR\nSWVR\nSPVR\nOsrVR\nNu8VR\n"
                 "NuVR\nNuTTS\nLHTTS\n"))
    return false;
  const std::string scan = "cd '" + g_dir + "' && '" QEL_BENCH_BIN_DIR "/profcli' -S > scan.txt 2>&1";
  if (std::system(scan.c_str()) != 0) return std::fprintf(stderr, "the profile scan failed\n"), false;
  if (!plat::IniSet("WYX.INI", "Control", "LogForce", "No") || !plat::IniSet("WYX.INI", "Control", "ErrorPopup", "No"))
    return false;
  for (const char* lib : {QEL_BENCH_VOICEOBJ_LIB, QEL_BENCH_CONFOBJ_LIB, QEL_BENCH_FAXOBJ_LIB})
    if (FAILED(com::RegisterServerLibrary(lib))) return std::fprintf(stderr, "cannot register %s\n", lib), false;
  g_server = new FakeLogServer("refused", true);
  return g_server->Ready();
}

void BM_ConfAddRemoveParty(benchmark::State& state) {
  auto voice = Create(u"Halvern.VoiceObj");
  auto conf = Create(u"Halvern.ConfObj");
  if (!voice || !conf || Call(voice.Get(), u"TrunkAssign", {I(1)}) != S_OK ||
      Call(conf.Get(), u"Assign", {I(0)}) != S_OK || Call(conf.Get(), u"CreateConf", {I(4), I(4)}) != S_OK) {
    state.SkipWithError("no conference with a trunk to add");
    return;
  }
  for (auto _ : state) {
    if (Call(conf.Get(), u"AddParty", {I(1), I(kResTypeTrunk), S("")}) != S_OK ||
        Call(conf.Get(), u"RemoveParty", {I(1), I(kResTypeTrunk)}) != S_OK) {
      state.SkipWithError("a party command failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["pairs_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  Call(conf.Get(), u"Unassign");
  Call(voice.Get(), u"TrunkUnassign");
  Pump();
}
BENCHMARK(BM_ConfAddRemoveParty)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_FaxPagesToReceiver(benchmark::State& state) {
  std::vector<std::string> pages;
  for (int i = 1; i <= kFaxPages; ++i) pages.push_back("page " + std::to_string(i));
  const std::string document = g_dir + "/bench.tif";
  std::string why;
  auto fax = Create(u"Halvern.FaxObj");
  if (!faxtest::WriteFaxTiff(document, pages, &why) || !fax || Call(fax.Get(), u"Assign", {I(0)}) != S_OK ||
      Call(fax.Get(), u"AddTiffFile", {S(document)}) != S_OK) {
    state.SkipWithError("no fax channel with a document");
    return;
  }
  for (auto _ : state) {
    if (Call(fax.Get(), u"Send") != S_OK) {
      state.SkipWithError("the send failed");
      break;
    }
    // The send returns when it started; the receiver has the pages when the
    // channel is back in Idle.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    com::Variant now;
    while (Call(fax.Get(), u"GetState", {}, &now) == S_OK && now.lVal != kDevStateIdle &&
           std::chrono::steady_clock::now() < until)
      Pump();
    if (now.lVal != kDevStateIdle) {
      state.SkipWithError("the send did not end");
      return;
    }
  }
  const double sent = static_cast<double>(state.iterations()) * kFaxPages;
  state.SetItemsProcessed(static_cast<int64_t>(sent));
  state.counters["pages_per_s"] = benchmark::Counter(sent, benchmark::Counter::kIsRate);
  Call(fax.Get(), u"Unassign");
  Pump();
}
BENCHMARK(BM_FaxPagesToReceiver)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!PrepareBoard()) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  delete g_server;
  return 0;
}
