// Real-time factors of speech through the recognition and text-to-speech
// objects against the same devices called directly, in one run on the
// same call: the wall time from the command to the device's return to Idle
// over the seconds of audio spoken (text-to-speech) or heard (recognition).
#include "speech_machine.h"

#include "platform/text.h"
#include "velim/dev.h"
#include "velim/devmgr.h"
#include "velim/devmonitor.h"
#include "velim/fileformatstrategy.h"
#include "velim/streammgr.h"
#include "velim/ttsdev.h"
#include "velim/vrdev.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

namespace {

constexpr const char* kSentence = "Your call is important to us. Please hold the line while we connect you.";
constexpr long kResTypeTrunk = 1;
constexpr long kStateIdle = 3;
constexpr long kVox64K = 3;
// Bounds the waits for Idle and for a pending ListenTo: a device that does not get there fails its
// benchmark after a minute instead of hanging the run.
constexpr int kWaitMs = 60000;
constexpr int kOpenParamsSize = 20;
// The lead is longer than the 300 ms prompt that WritePrompt makes, so a prompt that starts at
// once has ended before the caller's word begins.
constexpr int kCallerLeadMs = 500;
constexpr int kCallerTrailMs = 2500;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// Divides the totals of the run instead of averaging each iteration's ratio; no audio gives 0
// rather than a division by zero. With 14.4 s of wall time over 12 s of audio, rtf is 1.2, and
// kAvgIterations shows the 12 s as 3 s when there were four iterations.
void Report(benchmark::State& state, double wall, double audio) {
  state.counters["rtf"] = audio > 0 ? wall / audio : 0;
  state.counters["audio_s"] = benchmark::Counter(audio, benchmark::Counter::kAvgIterations);
}

// A failing GetState counts as not idle, so an object that stops answering ends in false after
// kWaitMs.
bool ObjectIdle(IDispatch* object) {
  return PumpWhile([&] {
    com::Variant s;
    return CallMember(object, u"GetState", {}, &s) == S_OK && s.lVal == kStateIdle;
  }, kWaitMs);
}

// An object assigned to resource 0, listening to trunk 0.
com::ComPtr<IDispatch> AssignedObject(const char16_t* progId) {
  com::ComPtr<IDispatch> object = CreateObject(progId);
  // The chain stops at the first failure, so ListenTo is called only on an assigned object, and
  // the caller has just one thing to test: a null pointer.
  if (!object || CallMember(object.Get(), u"Assign", {com::Variant::I4(0)}) != S_OK ||
      CallMember(object.Get(), u"ListenTo", {com::Variant::I4(kResTypeTrunk), com::Variant::I4(0)}) != S_OK)
    object.Reset();
  return object;
}

// ---- the devices called directly ----

class BenchMonitor final : public CDevMonitor {
 public:
  // The argument is ignored, so 'completed' records that an operation ended and nothing about how
  // it ended.
  bool OnOperationComplete(bool) override { return completed = true; }
  bool OnStateChange(DEVSTATE, DEVSTATE, bool, const char*, int) override { return true; }
  bool completed = false;
};

// Device 0 of 'res', open, Idle and listening to trunk 0; null on failure.
CDev* OpenDirect(RESTYPE res, BenchMonitor& monitor) {
  // The device is given the monitor's address, so the monitor has to outlive the open device.
  DEVOPENPARAMS params{kOpenParamsSize, res, 0, 0, &monitor};
  CDev* dev = nullptr;
  bool noneFree = false;
  if (!CDevMgr::Open(params, &dev, &noneFree) || noneFree || !dev) return nullptr;
  if (!PumpWhile([&] { return dev->GetState() == DEVSTATE_Idle; }, kWaitMs)) return nullptr;
  TECHTYPE tech = TECHTYPE_Undefined;
  int techIndex = -1;
  bool pending = false;
  // Cleared before ListenTo, so that a completion reported while the device was opening cannot end
  // the wait below early.
  monitor.completed = false;
  if (!CDevMgr::ResToTech(RESTYPE_Trunk, 0, &tech, &techIndex) || !dev->ListenTo(tech, techIndex, &pending)) return nullptr;
  // Only a pending ListenTo is waited for; one that finished at once may never set the flag.
  if (pending && !PumpWhile([&] { return monitor.completed; }, kWaitMs)) return nullptr;
  return dev;
}

void CloseDirect(CDev* dev) {
  // The condition never holds, so this pumps messages for the full 300 ms after a successful
  // close. Null is accepted, which lets the error paths call this without a test of their own.
  if (dev && CDevMgr::Close(*dev)) PumpWhile([] { return false; }, 300);
}

bool DirectIdle(CDev& dev) {
  return PumpWhile([&] { return dev.GetState() == DEVSTATE_Idle; }, kWaitMs);
}

// ---- text-to-speech ----

void BM_TtsThroughObject(benchmark::State& state) {
  com::ComPtr<IDispatch> tts = AssignedObject(u"Halvern.TtsObj");
  if (!tts || CallMember(tts.Get(), u"SetPersonality", {com::Variant::Utf8("Anna")}) != S_OK || !ObjectIdle(tts.Get()))
    return state.SkipWithError("the text-to-speech object could not be made ready");
  double wall = 0, audio = 0;
  TakeHeardSeconds();
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    // ObjectIdle makes its first check without a delay, so the timing relies on SpeakString having
    // left Idle, or finished, by the time it returns.
    if (CallMember(tts.Get(), u"SpeakString", {com::Variant::Utf8(kSentence)}) != S_OK || !ObjectIdle(tts.Get()))
      return state.SkipWithError("SpeakString failed");
    double took = Seconds(start);
    // With UseManualTime this value is the iteration's time, which keeps reading and clearing the
    // captures out of it.
    state.SetIterationTime(took);
    wall += took;
    audio += TakeHeardSeconds();
  }
  Report(state, wall, audio);
  CallMember(tts.Get(), u"Unassign");
}
// The fixed count keeps the library from calling the function again and again to find one, which
// would repeat the whole set-up.
BENCHMARK(BM_TtsThroughObject)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);

void BM_TtsDirect(benchmark::State& state) {
  BenchMonitor monitor;
  CDev* dev = OpenDirect(RESTYPE_TTS, monitor);
  // A failed open leaves 'dev' null and dynamic_cast passes null through, so one test covers a
  // failed open and a device of another type.
  auto* tts = dynamic_cast<CTTSDev*>(dev);
  if (!tts || !tts->SetPersonality("Anna") || !DirectIdle(*tts))
    return CloseDirect(dev), state.SkipWithError("the text-to-speech device could not be made ready");
  double wall = 0, audio = 0;
  TakeHeardSeconds();
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    CStream* text = nullptr;
    // Opening the stream belongs to the timed span because SpeakString also starts from plain
    // text. Speak is skipped when the stream did not open.
    bool spoken = CStreamMgr::OpenStringStream(&text, kSentence) && tts->Speak(*text, "");
    if (text) CStreamMgr::Close(text);
    // The comma closes the device first and then returns the void result of SkipWithError, so this
    // early exit does not leave the device open.
    if (!spoken || !DirectIdle(*tts)) return CloseDirect(dev), state.SkipWithError("Speak failed");
    double took = Seconds(start);
    state.SetIterationTime(took);
    wall += took;
    audio += TakeHeardSeconds();
  }
  Report(state, wall, audio);
  CloseDirect(dev);
}
BENCHMARK(BM_TtsDirect)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);

// ---- recognition ----

bool WritePrompt(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  // 0xFF is silence in mu-law; 2400 bytes at 8000 bytes per second make a prompt of 0.3 s.
  std::string silence(2400, '\xFF');
  bool ok = std::fwrite(silence.data(), 1, silence.size(), f) == silence.size();
  // fclose stands first so that the file is closed after a short write too; an error that shows up
  // only on closing also fails the prompt.
  return std::fclose(f) == 0 && ok;
}

void BM_AsrThroughObject(benchmark::State& state) {
  com::ComPtr<IDispatch> asr = AssignedObject(u"Halvern.AsrObj");
  const std::string prompt = SpeechPath("prompt.vox");
  // The caller's answer is started after PlayAndRecogYesNo returns, so the object is switched to
  // asynchronous calls before the loop.
  if (!asr || !WritePrompt(prompt) || CallMember(asr.Get(), u"EnableAsync") != S_OK)
    return state.SkipWithError("the recognition object could not be made ready");
  double wall = 0, audio = 0;
  state.counters["misses"] = 0;
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    if (CallMember(asr.Get(), u"PlayAndRecogYesNo", {com::Variant::Utf8(prompt), com::Variant::I4(kVox64K)}) != S_OK)
      return state.SkipWithError("PlayAndRecogYesNo failed");
    double spoken = CallerSays("yes", kCallerLeadMs, kCallerTrailMs);
    if (spoken == 0 || !ObjectIdle(asr.Get()) || CallMember(asr.Get(), u"WaitAsync") != S_OK)
      return state.SkipWithError("the recognition did not end");
    // The span includes running espeak-ng and sox inside CallerSays. The direct variant times the
    // same work, so the two stay comparable.
    double took = Seconds(start);
    state.SetIterationTime(took);
    wall += took;
    // Counts the caller's whole recording with its silence: a word of 0.6 s gives 0.5 + 0.6 + 2.5
    // = 3.6 s.
    audio += spoken;
    com::Variant text;
    // A wrong or unreadable result is counted but does not stop the run, and the iteration's time
    // still goes into the average.
    if (CallMember(asr.Get(), u"GetHypoStr", {com::Variant::I4(1)}, &text) != S_OK ||
        plat::U16ToUtf8(text.Text()) != "yes")
      state.counters["misses"] += 1;
  }
  Report(state, wall, audio);
  CallMember(asr.Get(), u"DisableAsync");
  CallMember(asr.Get(), u"Unassign");
}
BENCHMARK(BM_AsrThroughObject)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);

void BM_AsrDirect(benchmark::State& state) {
  BenchMonitor monitor;
  CDev* dev = OpenDirect(RESTYPE_VR, monitor);
  auto* asr = dynamic_cast<CVRDev*>(dev);
  const std::string prompt = SpeechPath("prompt.vox");
  if (!asr || !WritePrompt(prompt))
    return CloseDirect(dev), state.SkipWithError("the recognition device could not be made ready");
  double wall = 0, audio = 0;
  state.counters["misses"] = 0;
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    CFFSStd strategy;
    // The prompt file has no header, so its format is spelled out here; it has to match the bytes
    // WritePrompt writes.
    strategy.SetOverridesFromStr("vox,8000,8,mulaw,mono");
    CStream* stream = nullptr;
    bool started = CStreamMgr::OpenFile(&stream, prompt.c_str(), strategy, false) && asr->PlayAndRecogYesNo(stream, "");
    if (stream) CStreamMgr::Close(stream);
    if (!started) return CloseDirect(dev), state.SkipWithError("PlayAndRecogYesNo failed");
    double spoken = CallerSays("yes", kCallerLeadMs, kCallerTrailMs);
    if (spoken == 0 || !DirectIdle(*asr)) return CloseDirect(dev), state.SkipWithError("the recognition did not end");
    double took = Seconds(start);
    state.SetIterationTime(took);
    wall += took;
    audio += spoken;
    char text[64] = {};
    int length = 0;
    if (!asr->GetHypoStr(1, text, sizeof text, &length) || std::strcmp(text, "yes") != 0) state.counters["misses"] += 1;
  }
  Report(state, wall, audio);
  CloseDirect(dev);
}
BENCHMARK(BM_AsrDirect)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!PrepareSpeechMachine()) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  EndSpeechMachine();
  return 0;
}
