// DigitDetected from its record's post to the sink: the latency of one event
// at a time (p50 and p99), and events per second when many are queued.
#include "voice_object.h"

#include "bench_env.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Counts the events and stamps the arrival of the latest one. Both benchmarks watch count to learn
// that an event has come through.
class DigitSink final : public _IVoiceObjEventsSink {
 public:
  // All three accepted ids get the same IDispatch pointer; any other id leaves null in *out and
  // returns E_NOINTERFACE.
  HRESULT QueryInterface(REFIID iid, void** out) override {
    *out = iid == IID_IUnknown || iid == IID_IDispatch || iid == DIID__IVoiceObjEvents ? static_cast<IDispatch*>(this)
                                                                                        : nullptr;
    return *out ? S_OK : E_NOINTERFACE;
  }
  // The counts are constants because the sink is a member of Advised and lives exactly as long as
  // it does; Release must never delete it.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT DigitDetected(BSTR) override {
    ++count;
    // Stamped inside the handler, so the latency leaves out the return through the message loop.
    last = Clock::now();
    return S_OK;
  }
  long count = 0;
  Clock::time_point last;
};

// A voice object in run mode with the sink advised, kept for the benchmark.
class Advised {
 public:
  Advised() {
    voice_->EnsureInit();
    voice_->FindConnectionPoint(DIID__IVoiceObjEvents, point_.Put());
    point_->Advise(&sink, &cookie_);
  }
  // The sink is unadvised while it still exists and the connection point is still held. The point
  // goes before the voice object, and the pump then handles what is left in the queue.
  ~Advised() {
    point_->Unadvise(cookie_);
    point_.Reset();
    voice_->Release();
    PumpQueued();
  }
  CVoiceObj& Voice() { return *voice_; }
  DigitSink sink;

 private:
  CVoiceObj* voice_ = new CVoiceObj;
  com::ComPtr<IConnectionPoint> point_;
  DWORD cookie_ = 0;
};

// Takes the element at the rank rounded down, without interpolating: with 100 samples, 0.50 gives
// index 49 and 0.99 gives index 98. nth_element reorders v, which does no harm to a second call
// because only the values matter.
double Percentile(std::vector<double>& v, double p) {
  if (v.empty()) return 0;
  std::size_t k = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1));
  std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
  return v[k];
}

void BM_DigitDetectedLatency(benchmark::State& state) {
  Advised advised;
  std::vector<double> us;
  for (auto _ : state) {
    long before = advised.sink.count;
    Clock::time_point posted = Clock::now();
    // The event is handled on this same thread, so nothing arrives until PumpQueued runs. The loop
    // polls without sleeping, as a sleep would be added to the latency.
    advised.Voice().PostEvent(DISPID__IVoiceObjEvents_DigitDetected, {com::Variant::Str(u"5")});
    while (advised.sink.count == before) PumpQueued();
    us.push_back(std::chrono::duration<double, std::micro>(advised.sink.last - posted).count());
  }
  state.counters["p50_us"] = Percentile(us, 0.50);
  state.counters["p99_us"] = Percentile(us, 0.99);
}
BENCHMARK(BM_DigitDetectedLatency)->UseRealTime();

void BM_DigitDetectedPerSecond(benchmark::State& state) {
  constexpr long kBatch = 1000;
  Advised advised;
  for (auto _ : state) {
    // count runs on across iterations, so the target is relative: 1000 in the first, 2000 in the
    // second.
    long target = advised.sink.count + kBatch;
    for (long i = 0; i < kBatch; ++i)
      advised.Voice().PostEvent(DISPID__IVoiceObjEvents_DigitDetected, {com::Variant::Str(u"5")});
    while (advised.sink.count < target) PumpQueued();
  }
  state.counters["events/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kBatch), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DigitDetectedPerSecond)->UseRealTime();

}  // namespace
