// Creating and releasing voice objects by ProgID (CoCreateInstance and one
// call through Invoke) against new of the same class with a vtable call;
// one property get through Invoke against the vtable.
#include "voice_object.h"

#include "bench_env.h"
#include "com/classreg.h"

#include <benchmark/benchmark.h>

namespace {

// Invokes a member that takes no arguments. The flags tell a method call from a property get, and
// the null pointers mean that no exception details or argument index come back.
HRESULT InvokeGet(IDispatch* object, DISPID id, WORD flags, VARIANT* result) {
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  return object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &none, result, nullptr, nullptr);
}

void BM_CreateByProgIdAndInvoke(benchmark::State& state) {
  // The ProgID is looked up once, outside the timed loop, so the figure covers creation, one call
  // and release but not the lookup.
  CLSID clsid{};
  CLSIDFromProgID(u"Halvern.VoiceObj", &clsid);
  for (auto _ : state) {
    IVoiceObj* voice = nullptr;
    if (CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IVoiceObj, reinterpret_cast<void**>(&voice)) != S_OK) {
      state.SkipWithError("CoCreateInstance failed");
      break;
    }
    com::Variant level;
    InvokeGet(voice, DISPID_IVoiceObj_GetLogLevel, DISPATCH_METHOD, &level);
    voice->Release();
    // Pumping in each iteration keeps messages from piling up over many objects. Its cost is part
    // of the time here and in BM_CreateByNewAndCall, so the two stay comparable.
    PumpQueued();
  }
  state.counters["objects/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CreateByProgIdAndInvoke)->UseRealTime();

void BM_CreateByNewAndCall(benchmark::State& state) {
  for (auto _ : state) {
    // Given up through Release like any COM object, not with delete, even though it was made with
    // new.
    auto* voice = new CVoiceObj;
    LOG_LEVEL level{};
    voice->GetLogLevel(&level);
    voice->Release();
    PumpQueued();
  }
  state.counters["objects/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CreateByNewAndCall)->UseRealTime();

// One object serves all iterations, so creation stays out of the time. DoNotOptimize keeps the
// compiler from dropping the value that was read.
void BM_PropertyGetInvoke(benchmark::State& state) {
  auto* voice = new CVoiceObj;
  for (auto _ : state) {
    com::Variant channel;
    InvokeGet(voice, DISPID_IVoiceObj_TrunkChannel, DISPATCH_PROPERTYGET, &channel);
    benchmark::DoNotOptimize(channel.lVal);
  }
  voice->Release();
  PumpQueued();
}
BENCHMARK(BM_PropertyGetInvoke);

void BM_PropertyGetVtable(benchmark::State& state) {
  auto* voice = new CVoiceObj;
  for (auto _ : state) {
    LONG channel = 0;
    voice->get_TrunkChannel(&channel);
    benchmark::DoNotOptimize(channel);
  }
  voice->Release();
  PumpQueued();
}
BENCHMARK(BM_PropertyGetVtable);

}  // namespace
