// The simulated SpeechWorks recording layer: named 32-bit settings, a
// recording started and stopped, the callback told when it stops.
#include <map>
#include <string>

#include "hw_layer.h"

namespace {

// Keeps one recorder for each channel block, reached through the shared layer, which checks the
// block and holds its lock during the work. No audio is captured: starting and stopping flip a
// flag, and stopping tells the callback. The recorder must be created before any other call on the
// block.
struct Recorder {
  altsim::Callback callback;
  std::map<std::string, uint32_t> settings;
  bool recording = false;
};

altsim::Layer<Recorder>& The() {
  static altsim::Layer<Recorder> layer(&ALThwData::record);
  return layer;
}

}  // namespace

extern "C" {

ALThwResult ALThwRecordCreate(ALThwData* hwData) { return The().Create(hwData); }

ALThwResult ALThwRecordDestroy(ALThwData* hwData) { return The().Destroy(hwData); }

ALThwResult ALThwRecordSetCallback(ALThwData* hwData, const ALThwEventInfo* eventInfo) {
  return The().With(hwData, [&](Recorder& r, auto&) { return r.callback.Set(eventInfo); });
}

ALThwResult ALThwRecordGetCallback(ALThwData* hwData, ALThwEventInfo* eventInfo) {
  return The().With(hwData, [&](Recorder& r, auto&) { return r.callback.Get(eventInfo); });
}

ALThwResult ALThwRecordSetParam(ALThwData* hwData, const char* type, void* value) {
  return The().With(hwData, [&](Recorder& r, auto&) {
    if (!type || !*type || !value) return ALThw_ERROR_BAD_PARM;
    // Copies 32 bits from the caller, so 'value' must point to a full uint32_t.
    r.settings[type] = *static_cast<const uint32_t*>(value);
    return ALThw_RESULT_SUCCESS;
  });
}

ALThwResult ALThwRecordGetParam(ALThwData* hwData, const char* type, void* value) {
  return The().With(hwData, [&](Recorder& r, auto&) {
    if (!type || !value) return ALThw_ERROR_BAD_PARM;
    auto it = r.settings.find(type);
    // A name never set gives INVALID_TYPE, which tells it apart from a bad argument.
    if (it == r.settings.end()) return ALThw_ERROR_INVALID_TYPE;
    *static_cast<uint32_t*>(value) = it->second;
    return ALThw_RESULT_SUCCESS;
  });
}

ALThwResult ALThwRecordStart(ALThwData* hwData) {
  return The().With(hwData, [&](Recorder& r, auto&) {
    if (r.recording) return ALThw_ERROR_BUSY;
    r.recording = true;
    return ALThw_RESULT_SUCCESS;
  });
}

ALThwResult ALThwRecordStop(ALThwData* hwData) {
  return The().With(hwData, [&](Recorder& r, std::unique_lock<std::mutex>& guard) {
    if (!r.recording) return ALThw_ERROR_BAD_PARM;
    // Cleared before Tell, which releases the lock, so the callback may itself start a new
    // recording. The recorder must not be touched after Tell.
    r.recording = false;
    r.callback.Tell(guard, ALThw_EVENT_RECORD_DONE, nullptr);
    return ALThw_RESULT_SUCCESS;
  });
}
}
