// Speaking a text or a text file, and choosing the voice.
#include "engine/builtins.h"
#include "engine/task.h"
#include "telephony/pymdev.h"
#include "telephony/pymdevmonitor.h"
#include "velim/fileformatstrategy.h"
#include "velim/stream.h"
#include "velim/streammgr.h"
#include "velim/ttsdev.h"
#include "bi_media.h"
#include "bi_tts.h"
#include "bi_tts_use.h"

namespace {

// Start and count in characters, set in bytes of 'bytesPerChar'.
bool set_segment(CStream& text, int startArg, int countArg, long bytesPerChar) {
  const int count = speech_arg(countArg);
  return text.SetStartPos(speech_arg(startArg) * bytesPerChar, UNITS_Bytes) &&
         (count == 0 || text.SetLength(count * bytesPerChar, UNITS_Bytes));
}

long bytes_per_char(CStream& text) {
  CDataFormat format;
  return text.GetFormat(&format) ? format.GetBitsPerSample() / 8 : 0;
}

// Speaks 'text' (the builtin's reference, released here) and suspends.
void speak(CPymDev& elem, CStream* text, bool ok) {
  ok = ok && tts_of(elem).Speak(*text, rm_term_digits(1)) && wait_dev(RESTYPE_TTS, -1, true, false);
  CStreamMgr::Close(text);
  rm_ret_bool(elem, ok);
}

// TtsSpeakString (text, termination digits, start, count).
void bi_speak_string() {
  CPymDev* elem = speech_elem(RESTYPE_TTS, RmKind::Bool, true);
  if (!elem) return;
  CStream* text = nullptr;
  bool ok = CStreamMgr::OpenStringStream(&text, bi_arg_ansi(0).c_str()) &&
            text->SetStartPos(speech_arg(2), UNITS_Bytes);
  if (ok && speech_arg(3) != 0) {
    const long perChar = bytes_per_char(*text);
    ok = perChar > 0 && text->SetLength(speech_arg(3) * perChar, UNITS_Bytes);
  }
  speak(*elem, text, ok);
}

// TtsSpeakFile (file, termination digits, start, count, format specifier).
void bi_speak_file() {
  CPymDev* elem = speech_elem(RESTYPE_TTS, RmKind::Bool, true);
  if (!elem) return;
  CFFSStd strategy;
  const std::string name = arg_path(0, false);
  CStream* text = nullptr;
  bool ok = (g_call.argc < 5 || strategy.SetOverridesFromStr(bi_arg_ansi(4).c_str())) &&
            CStreamMgr::OpenFile(&text, name.c_str(), strategy, false);
  const long perChar = ok ? bytes_per_char(*text) : 0;
  ok = ok && perChar > 0 && set_segment(*text, 2, 3, perChar);
  speak(*elem, text, ok);
}

// TtsSetPersonality (name): no idle check, as the voice may be chosen while
// a Wait is still expected.
void bi_set_personality() {
  CPymDev* elem = speech_elem(RESTYPE_TTS, RmKind::Bool, false);
  if (!elem) return;
  const bool ok = tts_of(*elem).SetPersonality(bi_arg_ansi(0).c_str()) &&
                  wait_dev(RESTYPE_TTS, -1, true, false);
  rm_ret_bool(*elem, ok);
}

}  // namespace

CTTSDev& tts_of(CPymDev& elem) { return *static_cast<CTTSDev*>(elem.Dev()); }

void RegisterTtsBuiltins() {
  bi_register({
      {Builtin::TtsSpeakString, bi_speak_string},
      {Builtin::TtsSpeakFile, bi_speak_file},
      {Builtin::TtsSetPersonality, bi_set_personality},
  });
  register_tts_settings();
}
