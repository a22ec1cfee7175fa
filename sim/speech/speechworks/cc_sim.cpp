// The simulated SpeechWorks call-control layer: the digits and the hang-up the
// board's events bring, read one digit at a time or told through the layer's
// callback.
#include <cstring>
#include <deque>
#include <string>

#include "hw_layer.h"

namespace {

struct CallControl {
  altsim::Callback callback;
  std::deque<char> digits;
  char told = 0;  // the digit handed to the last callback
  bool digitWanted = false;
  bool hungUp = false;
};

altsim::Layer<CallControl>& The() {
  static altsim::Layer<CallControl> layer(&ALThwData::cc);
  return layer;
}

// Hands a queued digit to the callback when one was asked for.
ALThwResult TellDigit(CallControl& cc, std::unique_lock<std::mutex>& guard) {
  if (cc.digitWanted && !cc.digits.empty()) {
    cc.digitWanted = false;
    cc.told = cc.digits.front();
    cc.digits.pop_front();
    cc.callback.Tell(guard, ALThw_EVENT_DTMF, &cc.told);
  }
  return ALThw_RESULT_SUCCESS;
}

}  // namespace

extern "C" {

ALThwResult ALThwCCCreate(ALThwData* hwData) { return The().Create(hwData); }

ALThwResult ALThwCCDestroy(ALThwData* hwData) { return The().Destroy(hwData); }

ALThwResult ALThwCCSetCallback(ALThwData* hwData, const ALThwEventInfo* eventInfo) {
  return The().With(hwData, [&](CallControl& cc, auto&) { return cc.callback.Set(eventInfo); });
}

ALThwResult ALThwCCGetCallback(ALThwData* hwData, ALThwEventInfo* eventInfo) {
  return The().With(hwData, [&](CallControl& cc, auto&) { return cc.callback.Get(eventInfo); });
}

// A digit's data is the digit's character in its first byte.
ALThwResult ALThwDLGCEventNotify(ALThwData* hwData, int eventType, void* peventdata) {
  return The().With(hwData, [&](CallControl& cc, std::unique_lock<std::mutex>& guard) {
    if (eventType == ALThw_DLGC_HANGUP) {
      cc.hungUp = true;
      cc.callback.Tell(guard, ALThw_EVENT_HANGUP, nullptr);
      return ALThw_RESULT_SUCCESS;
    }
    if (eventType != ALThw_DLGC_DTMF) return ALThw_ERROR_INVALID_TYPE;
    if (!peventdata) return ALThw_ERROR_BAD_PARM;
    cc.digits.push_back(*static_cast<const char*>(peventdata));
    return TellDigit(cc, guard);
  });
}

ALThwResult ALThwCCRequestOneDTMFEvent(ALThwData* hwData) {
  return The().With(hwData, [&](CallControl& cc, std::unique_lock<std::mutex>& guard) {
    cc.digitWanted = true;
    return TellDigit(cc, guard);
  });
}

// BUSY while no digit waits.
ALThwResult ALThwCCReadOneDTMF(ALThwData* hwData, char* dtmf) {
  return The().With(hwData, [&](CallControl& cc, auto&) {
    if (!dtmf) return ALThw_ERROR_BAD_PARM;
    if (cc.digits.empty()) return ALThw_ERROR_BUSY;
    *dtmf = cc.digits.front();
    cc.digits.pop_front();
    return ALThw_RESULT_SUCCESS;
  });
}

// "HangUp" (1 once the caller hung up) and "DigitsPending", as an int.
ALThwResult ALThwCCGetParam(ALThwData* hwData, const char* type, void* value) {
  return The().With(hwData, [&](CallControl& cc, auto&) {
    if (!type || !value) return ALThw_ERROR_BAD_PARM;
    const std::string name = type;
    if (name == "HangUp") {
      *static_cast<int*>(value) = cc.hungUp ? 1 : 0;
    } else if (name == "DigitsPending") {
      *static_cast<int*>(value) = static_cast<int>(cc.digits.size());
    } else {
      return ALThw_ERROR_INVALID_TYPE;
    }
    return ALThw_RESULT_SUCCESS;
  });
}
}
