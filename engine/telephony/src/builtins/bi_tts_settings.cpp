// Speed, volume and progress of the text-to-speech device.
#include "engine/builtins.h"
#include "telephony/pymdev.h"
#include "velim/ttsdev.h"
#include "bi_tts.h"
#include "bi_tts_use.h"

namespace {

// A shape-Q number: kept as the pending result; 'failure' when it fails.
void query_int(bool (*query)(CTTSDev&, int*), int failure) {
  CPymDev* elem = speech_elem(RESTYPE_TTS, failure == 0 ? RmKind::Bool : RmKind::Int, false);
  int value = 0;
  if (elem) rm_ret_int(*elem, query(tts_of(*elem), &value) ? value : failure);
}

// A setting answered at once and not kept as the pending result.
void set_int(bool (*set)(CTTSDev&, int)) {
  CPymDev* elem = speech_elem(RESTYPE_TTS, RmKind::Bool, false);
  if (elem) bi_ret_bool(set(tts_of(*elem), rm_arg_int(0, 0)));
}

void bi_elapsed() {
  query_int([](CTTSDev& t, int* v) {
    long chars = 0;
    return t.GetSpeakElapsedChars(&chars) && (*v = static_cast<int>(chars), true);
  }, -1);
}

void bi_get_speed() { query_int([](CTTSDev& t, int* v) { return t.GetSpeed(v); }, 0); }
void bi_get_volume() { query_int([](CTTSDev& t, int* v) { return t.GetVolume(v); }, -1); }
void bi_set_speed() { set_int([](CTTSDev& t, int v) { return t.SetSpeed(v); }); }
void bi_set_volume() { set_int([](CTTSDev& t, int v) { return t.SetVolume(v); }); }

}  // namespace

void register_tts_settings() {
  bi_register({
      {Builtin::TtsGetSpeakElapsedChars, bi_elapsed},
      {Builtin::TtsGetSpeed, bi_get_speed},
      {Builtin::TtsSetSpeed, bi_set_speed},
      {Builtin::TtsGetVolume, bi_get_volume},
      {Builtin::TtsSetVolume, bi_set_volume},
  });
}
