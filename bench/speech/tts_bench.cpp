// Text-to-speech on the channel format: a voice speaks a paragraph into a
// stream that asks for 8 kHz mu-law (the synthesiser's audio resampled and
// coded by the media layer's converters), as a device does for a voice
// channel. Counters, from the process's CPU time (the synthesis runs on the
// engine's own thread):
//   rtf               CPU seconds per second of audio
//   channels_per_core seconds of audio one CPU second makes: how many
//                     channels one core keeps talking at once
#include <benchmark/benchmark.h>

#include <ctime>

#include "com/classreg.h"
#include "sapi/tts/sapi5.h"
#include "velim/sapiconverters.h"

using namespace sapitts;

namespace {

constexpr uint16_t kMulaw = 7;
constexpr int kChannelRate = 8000;

constexpr const char16_t* kParagraph =
    u"Thank you for calling. Your account balance is one hundred and twenty three dollars and "
    u"forty five cents. Your next payment of fifty dollars is due on the fifteenth of March. "
    u"To hear these details again, press one. To speak to an agent, press zero.";

// Counts what the voice writes, as 8 kHz mu-law.
class ChannelSink : public ISpStreamFormat {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (iid != IID_ISpStreamFormat && iid != IID_IUnknown) return E_NOINTERFACE;
    *out = this;
    return S_OK;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT Read(void*, ULONG, ULONG*) override { return S_FALSE; }
  HRESULT Write(const void*, ULONG size, ULONG* written) override {
    bytes += size;
    if (written) *written = size;
    return S_OK;
  }
  HRESULT Seek(LONGLONG, DWORD, ULONGLONG*) override { return S_OK; }
  HRESULT SetSize(ULONGLONG) override { return S_FALSE; }
  HRESULT CopyTo(IStream*, ULONGLONG, ULONGLONG*, ULONGLONG*) override { return S_FALSE; }
  HRESULT Commit(DWORD) override { return S_OK; }
  HRESULT Revert() override { return S_OK; }
  HRESULT LockRegion(ULONGLONG, ULONGLONG, DWORD) override { return S_OK; }
  HRESULT UnlockRegion(ULONGLONG, ULONGLONG, DWORD) override { return S_OK; }
  HRESULT Stat(STATSTG*, DWORD) override { return S_OK; }
  HRESULT Clone(IStream**) override { return S_FALSE; }
  HRESULT GetFormat(GUID* id, WaveFormatEx** format) override {
    *id = SPDFID_WaveFormatEx;
    *format = static_cast<WaveFormatEx*>(CoTaskMemAlloc(sizeof(WaveFormatEx)));
    **format = WaveFormatEx{kMulaw, 1, kChannelRate, kChannelRate, 1, 8, 0};
    return S_OK;
  }
  std::size_t bytes = 0;
};

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

void BM_SpeakOnChannelFormat(benchmark::State& state) {
  InstallSapiTtsConverters();
  ChannelSink sink;
  ISpVoice* voice = nullptr;
  if (FAILED(CreateInstance(CLSID_SpVoice, IID_ISpVoice, reinterpret_cast<void**>(&voice))) ||
      FAILED(voice->SetOutput(&sink, FALSE))) {
    state.SkipWithError("no voice");
    return;
  }
  double cpu = 0;
  for (auto _ : state) {
    const double start = CpuSeconds();
    if (FAILED(voice->Speak(kParagraph, 0, nullptr))) state.SkipWithError("speak failed");
    cpu += CpuSeconds() - start;
  }
  voice->Release();
  const double audio = static_cast<double>(sink.bytes) / kChannelRate;
  state.counters["audio_s"] = audio / static_cast<double>(state.iterations());
  state.counters["rtf"] = cpu / audio;
  state.counters["channels_per_core"] = audio / cpu;
}
BENCHMARK(BM_SpeakOnChannelFormat)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
