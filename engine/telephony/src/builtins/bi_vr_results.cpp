// The recognition result (hypotheses, words, fields) and the recogniser's
// settings; answered at once, not kept as the element's pending result.
#include <string>
#include <vector>

#include "engine/builtins.h"
#include "engine/task.h"
#include "telephony/pymdev.h"
#include "velim/vrdev.h"
#include "bi_tts_use.h"
#include "bi_vr.h"

namespace {

// Answers script questions about the hypotheses, words and fields the recogniser holds, and
// switches word spotting on and off. Each builtin gives a lambda to ret_bool, ret_int or ret_text,
// which decide how the value and a failure reach the script. All three get the device here, with
// the idle check on, and stop at null because speech_elem has then dealt with the builtin's value.
CVRDev* recogniser(RmKind kind) {
  CPymDev* elem = speech_elem(RESTYPE_VR, kind, true);
  return elem ? &vr_of(*elem) : nullptr;
}

void ret_bool(bool (*call)(CVRDev&, bool*)) {
  CVRDev* vr = recogniser(RmKind::Bool);
  bool value = false;
  // A failed call and an answer of false look the same to the script.
  if (vr) bi_ret_bool(call(*vr, &value) && value);
}

void ret_int(bool (*call)(CVRDev&, int*)) {
  CVRDev* vr = recogniser(RmKind::Int);
  int value = 0;
  // A failed device call gives -1, which keeps a true 0, such as no hypotheses, apart from an
  // error.
  if (vr) bi_ret_int(call(*vr, &value) ? value : -1);
}

using TextCall = bool (*)(CVRDev&, char* buffer, int size, int* length);

// A text written by the device into a buffer of [Task] MaxStringLength + 1.
void ret_text(TextCall call) {
  CVRDev* vr = recogniser(RmKind::Str);
  if (!vr) return;
  std::vector<char> buffer(static_cast<std::size_t>(max_string_length()) + 1, '\0');
  int length = 0;
  // The size passed includes the room for the closing zero: a maximum of 255 gives 256. The
  // reported length is not used, so the text returned ends at the first zero byte.
  if (!call(*vr, buffer.data(), static_cast<int>(buffer.size()), &length)) return bi_ret_empty();
  bi_ret_ansi(buffer.data());
}

// An absent index counts as 0. Where two are taken, the hypothesis comes first and the word
// second.
int arg(int k) { return rm_arg_int(k, 0); }

void bi_enable_spotting() {
  // The one result fills the answer and the success, so ret_bool returns just what the device
  // said.
  ret_bool([](CVRDev& v, bool* ok) { return *ok = v.EnableWordSpotting(bi_arg_ansi(0).c_str()); });
}
void bi_disable_spotting() { ret_bool([](CVRDev& v, bool* ok) { return *ok = v.DisableWordSpotting(); }); }
void bi_word_score_supported() { ret_bool([](CVRDev& v, bool* s) { return v.IsWordScoreSupported(s); }); }
void bi_dtmf_supported() { ret_bool([](CVRDev& v, bool* s) { return v.IsDTMFSupported(s); }); }
void bi_hypo_count() { ret_int([](CVRDev& v, int* n) { return v.GetHypoCount(n); }); }
void bi_hypo_score() { ret_int([](CVRDev& v, int* s) { return v.GetHypoScore(arg(0), s); }); }
void bi_word_count() { ret_int([](CVRDev& v, int* n) { return v.GetWordCount(arg(0), n); }); }
void bi_word_id() { ret_int([](CVRDev& v, int* id) { return v.GetWordId(arg(0), arg(1), id); }); }
void bi_word_score() { ret_int([](CVRDev& v, int* s) { return v.GetWordScore(arg(0), arg(1), s); }); }

void bi_hypo_str() {
  ret_text([](CVRDev& v, char* b, int size, int* n) { return v.GetHypoStr(arg(0), b, size, n); });
}

void bi_word_str() {
  ret_text([](CVRDev& v, char* b, int size, int* n) { return v.GetWordStr(arg(0), arg(1), b, size, n); });
}

void bi_field_value() {
  ret_text([](CVRDev& v, char* b, int size, int* n) {
    return v.GetFieldValue(bi_arg_ansi(0).c_str(), b, size, n);
  });
}

}  // namespace

void register_vr_results() {
  bi_register({
      {Builtin::VrEnableWordSpotting, bi_enable_spotting},
      {Builtin::VrDisableWordSpotting, bi_disable_spotting},
      {Builtin::VrGetHypoCount, bi_hypo_count},
      {Builtin::VrGetHypoScore, bi_hypo_score},
      {Builtin::VrGetHypoStr, bi_hypo_str},
      {Builtin::VrGetWordCount, bi_word_count},
      {Builtin::VrGetWordId, bi_word_id},
      {Builtin::VrGetWordStr, bi_word_str},
      {Builtin::VrGetWordScore, bi_word_score},
      {Builtin::VrIsWordScoreSupported, bi_word_score_supported},
      {Builtin::VrGetFieldValue, bi_field_value},
      {Builtin::VrIsDTMFSupported, bi_dtmf_supported},
  });
}
