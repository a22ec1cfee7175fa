// Recognition real-time factor on the channel's format: spoken digits as
// 8 kHz mu-law, read by the recogniser as fast as it takes them, from the
// start to the result. "rtf" is decoding time over audio time; one core
// carries about 1/rtf channels (the engine runs on one thread of its own).
#include <benchmark/benchmark.h>

#include <chrono>

#include "../../devlayer/speech/sapi5vr/tests/spoken_audio.h"
#include "platform/text.h"
#include "platform/window.h"
#include "platform/process.h"

namespace {

using sapi5vrtest::MemoryInput;

struct Result {
  bool done = false;
  ISpRecoContext* context = nullptr;
};

void OnEvents(WPARAM, LPARAM p) {
  auto* r = reinterpret_cast<Result*>(p);
  SPEVENT e{};
  ULONG n = 0;
  while (r->context->GetEvents(1, &e, &n) == S_OK && n == 1) {
    if (e.eEventId == SPEI_RECOGNITION) reinterpret_cast<IUnknown*>(e.lParam)->Release();
    if (e.eEventId == SPEI_RECOGNITION || e.eEventId == SPEI_FALSE_RECOGNITION) r->done = true;
  }
}

// One recognition of 'audio'; false when it gave no result.
bool Recognise(const std::string& audio, const char* grammar) {
  MemoryInput input(audio);
  com::ComPtr<ISpRecognizer> recognizer;
  com::ComPtr<ISpRecoContext> context;
  com::ComPtr<ISpRecoGrammar> g;
  Result result;
  const ULONGLONG interest = SPFEI(SPEI_PHRASE_START) | SPFEI(SPEI_RECOGNITION) | SPFEI(SPEI_FALSE_RECOGNITION);
  if (FAILED(SpCreateInprocRecognizer(recognizer.Put())) || FAILED(recognizer->SetInput(&input, FALSE)) ||
      FAILED(recognizer->CreateRecoContext(context.Put())) || FAILED(context->CreateGrammar(1, g.Put())))
    return false;
  result.context = context.Get();
  const std::string file = std::string(QEL_SAPI5VR_GRAMMARS) + "/" + grammar;
  if (FAILED(context->SetNotifyCallbackFunction(&OnEvents, 0, reinterpret_cast<LPARAM>(&result))) ||
      FAILED(context->SetInterest(interest, interest)) ||
      FAILED(g->LoadCmdFromFile(plat::Utf8ToU16(file).c_str(), SPLO_STATIC)) ||
      FAILED(g->SetRuleState(nullptr, nullptr, SPRS_ACTIVE_WITH_AUTO_PAUSE)) ||
      FAILED(g->SetGrammarState(SPGS_ENABLED)) || FAILED(recognizer->SetRecoState(SPRST_ACTIVE)))
    return false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!result.done && std::chrono::steady_clock::now() < end) {
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    if (!result.done) Sleep(1);
  }
  recognizer->SetRecoState(SPRST_INACTIVE_WITH_PURGE);
  return result.done;
}

void BM_RecogniseDigits(benchmark::State& state) {
  const std::string audio = sapi5vrtest::MulawSilence(300) +
                            sapi5vrtest::SpokenMulaw("one two three four five six seven eight nine") +
                            sapi5vrtest::MulawSilence(1200);
  const double audioSeconds = static_cast<double>(audio.size()) / 8000.0;
  if (audio.size() < 8000 || !Recognise(audio, "Digits.xml")) {  // warms the decoder pool
    state.SkipWithError("no speech or no recogniser");
    return;
  }
  double decoding = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!Recognise(audio, "Digits.xml")) state.SkipWithError("no result");
    decoding += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const double rtf = decoding / (audioSeconds * static_cast<double>(state.iterations()));
  state.counters["audio_s"] = audioSeconds;
  state.counters["rtf"] = rtf;
  state.counters["channels_per_core"] = rtf > 0 ? 1.0 / rtf : 0;
}
BENCHMARK(BM_RecogniseDigits)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
