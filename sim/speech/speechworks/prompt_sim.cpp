// The simulated SpeechWorks prompt layer: prompts queued on a channel, played
// together, and the callback told once they are done when it asked.
#include <cstring>
#include <string>

#include "hw_layer.h"

namespace {

struct Prompts {
  altsim::Callback callback;
  int queued = 0;
  bool doneWanted = false;
};

altsim::Layer<Prompts>& The() {
  static altsim::Layer<Prompts> layer(&ALThwData::prompt);
  return layer;
}

}  // namespace

extern "C" {

ALThwResult ALThwPromptCreate(ALThwData* hwData) { return The().Create(hwData); }

ALThwResult ALThwPromptDestroy(ALThwData* hwData) { return The().Destroy(hwData); }

ALThwResult ALThwPromptSetCallback(ALThwData* hwData, const ALThwEventInfo* eventInfo) {
  return The().With(hwData, [&](Prompts& p, auto&) { return p.callback.Set(eventInfo); });
}

ALThwResult ALThwPromptGetCallback(ALThwData* hwData, ALThwEventInfo* eventInfo) {
  return The().With(hwData, [&](Prompts& p, auto&) { return p.callback.Get(eventInfo); });
}

ALThwResult ALThwPromptQueue(ALThwData* hwData) {
  return The().With(hwData, [&](Prompts& p, auto&) {
    ++p.queued;
    return ALThw_RESULT_SUCCESS;
  });
}

ALThwResult ALThwPromptFlush(ALThwData* hwData) {
  return The().With(hwData, [&](Prompts& p, auto&) {
    p.queued = 0;
    return ALThw_RESULT_SUCCESS;
  });
}

ALThwResult ALThwPromptRequestDoneEvent(ALThwData* hwData) {
  return The().With(hwData, [&](Prompts& p, auto&) {
    p.doneWanted = true;
    return ALThw_RESULT_SUCCESS;
  });
}

// Plays what is queued; INVALID_PROMPT with nothing queued.
ALThwResult ALThwPromptPlay(ALThwData* hwData) {
  return The().With(hwData, [&](Prompts& p, std::unique_lock<std::mutex>& guard) {
    if (p.queued == 0) return ALThw_ERROR_INVALID_PROMPT;
    p.queued = 0;
    if (p.doneWanted) {
      p.doneWanted = false;
      p.callback.Tell(guard, ALThw_EVENT_PROMPT_DONE, nullptr);
    }
    return ALThw_RESULT_SUCCESS;
  });
}

// Recorded files ("wav", "vox") in any language; no text-to-speech.
ALThwResult ALThwPromptSupported(const char* prompttype, const char* langID, int* supported) {
  if (!prompttype || !langID || !supported) return ALThw_ERROR_BAD_PARM;
  *supported = std::strcmp(prompttype, "wav") == 0 || std::strcmp(prompttype, "vox") == 0;
  return ALThw_RESULT_SUCCESS;
}
}
