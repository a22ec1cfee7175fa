// Recognitions: a prompt played first (or none), then the device recognises
// what the caller says; also forms and sessions.
#include "engine/builtins.h"
#include "engine/task.h"
#include "telephony/pymdev.h"
#include "telephony/pymdevmonitor.h"
#include "velim/fileformatstrategy.h"
#include "velim/stream.h"
#include "velim/streammgr.h"
#include "velim/vrdev.h"
#include "bi_media.h"
#include "bi_tts_use.h"
#include "bi_vr.h"

namespace {

// Where the common arguments sit after the prompt file and the builtin's own.
struct RecogArgs {
  // Shifts the common arguments to the right: with 2, the termination digits are argument 3, and
  // start, length and format specifier are 4, 5 and 6. With 0 they are 1, 2, 3 and 4.
  int own;  // arguments between the prompt file and the termination digits
};

// The prompt of argument 0 with start, length and format specifier after
// the termination digits; null (with ok) for an empty name.
bool open_prompt(const RecogArgs& a, CStream** prompt) {
  *prompt = nullptr;
  if (bi_arg(0)[0] == u'\0') return true;
  const int term = 1 + a.own;
  CFFSStd strategy;
  // The specifier is read only when the script passed it; for a plain recognition that means at
  // least five arguments. It must be applied before OpenFile, which reads the strategy.
  if (g_call.argc > term + 3 && !strategy.SetOverridesFromStr(bi_arg_ansi(term + 3).c_str())) return false;
  const std::string name = arg_path(0, false);
  if (!CStreamMgr::OpenFile(prompt, name.c_str(), strategy, false)) return false;
  (*prompt)->SetStartPos(speech_arg(term + 1), UNITS_Tenths);
  // A length of 0, given or by default, sets no limit on the prompt.
  if (speech_arg(term + 2) > 0) (*prompt)->SetLength(speech_arg(term + 2), UNITS_Tenths);
  return true;
}

using Recognition = bool (*)(CVRDev&, const CStream*, const char* termDigits);

// The common path of the prompted recognitions. The chain stops at the first failure, so the
// device is not started without its prompt, and the task does not wait for a recognition that did
// not start.
void recognise(const RecogArgs& a, Recognition call) {
  CPymDev* elem = speech_elem(RESTYPE_VR, RmKind::Bool, true);
  // Null needs no value here: speech_elem has either set the failure value or left the task
  // suspended.
  if (!elem) return;
  CStream* prompt = nullptr;
  const bool ok = open_prompt(a, &prompt) && call(vr_of(*elem), prompt, rm_term_digits(1 + a.own)) &&
                  wait_dev(RESTYPE_VR, -1, true, false);
  // Closed on success and failure alike, as the stream was opened for this call; the recognition
  // lambdas only borrow it and must not close it.
  CStreamMgr::Close(prompt);
  rm_ret_bool(*elem, ok);
}

// The counts are the least and most lengths in arguments 1 and 2; the grammar is a single text in
// argument 1.
constexpr RecogArgs kPlain{0}, kCounts{2}, kGrammar{1};

// Together with most, this fits the kCounts layout only. In the other layouts argument 1 holds the
// termination digits or the grammar.
int least(int fallback) { return rm_arg_int(1, fallback); }
int most(int fallback) { return rm_arg_int(2, fallback); }

void bi_yes_no() { recognise(kPlain, [](CVRDev& v, const CStream* p, const char* t) { return v.PlayAndRecogYesNo(p, t); }); }
void bi_digit() { recognise(kPlain, [](CVRDev& v, const CStream* p, const char* t) { return v.PlayAndRecogDigit(p, t); }); }
void bi_recog_int() { recognise(kPlain, [](CVRDev& v, const CStream* p, const char* t) { return v.PlayAndRecogInt(p, t); }); }
void bi_date() { recognise(kPlain, [](CVRDev& v, const CStream* p, const char* t) { return v.PlayAndRecogDate(p, t); }); }
void bi_time() { recognise(kPlain, [](CVRDev& v, const CStream* p, const char* t) { return v.PlayAndRecogTime(p, t); }); }
void bi_money() { recognise(kPlain, [](CVRDev& v, const CStream* p, const char* t) { return v.PlayAndRecogMoney(p, t); }); }

void bi_phone_number() {
  recognise(kPlain, [](CVRDev& v, const CStream* p, const char* t) { return v.PlayAndRecogPhoneNumber(p, t); });
}

void bi_digits() {
  recognise(kCounts, [](CVRDev& v, const CStream* p, const char* t) {
    // Absent counts are passed as 0 and 0 here, whereas the two letter recognitions below fall
    // back to 1 and 2.
    return v.PlayAndRecogDigits(p, least(0), most(0), t);
  });
}

void bi_alpha() {
  recognise(kCounts, [](CVRDev& v, const CStream* p, const char* t) {
    return v.PlayAndRecogAlpha(p, least(1), most(2), t);
  });
}

void bi_alpha_num() {
  recognise(kCounts, [](CVRDev& v, const CStream* p, const char* t) {
    return v.PlayAndRecogAlphaNum(p, least(1), most(2), t);
  });
}

void bi_user() {
  recognise(kGrammar, [](CVRDev& v, const CStream* p, const char* t) {
    // The converted text is a temporary that lives until this call returns, so its pointer is good
    // for the length of the call only.
    return v.PlayAndRecogUser(p, bi_arg_ansi(1).c_str(), t);
  });
}

void bi_grammar() {
  recognise(kGrammar, [](CVRDev& v, const CStream* p, const char* t) {
    return v.PlayAndRecogGrammar(p, bi_arg_ansi(1).c_str(), t);
  });
}

// A command without a prompt: form or session.
void command(bool (*call)(CVRDev&)) {
  CPymDev* elem = speech_elem(RESTYPE_VR, RmKind::Bool, true);
  // The wait is entered only if the device accepted the command; a refusal returns false without
  // suspending.
  if (elem) rm_ret_bool(*elem, call(vr_of(*elem)) && wait_dev(RESTYPE_VR, -1, true, false));
}

void bi_form() { command([](CVRDev& v) { return v.RecogForm(bi_arg_ansi(0).c_str()); }); }
void bi_start_session() { command([](CVRDev& v) { return v.StartSession(); }); }
void bi_end_session() { command([](CVRDev& v) { return v.EndSession(); }); }

}  // namespace

// The cast is unchecked and the device pointer is followed as it is, so the element must come from
// speech_elem with RESTYPE_VR, which has tested HasDev.
CVRDev& vr_of(CPymDev& elem) { return *static_cast<CVRDev*>(elem.Dev()); }

void RegisterVrBuiltins() {
  bi_register({
      {Builtin::VrPlayAndRecogYesNo, bi_yes_no},
      {Builtin::VrPlayAndRecogDigit, bi_digit},
      {Builtin::VrPlayAndRecogDigits, bi_digits},
      {Builtin::VrPlayAndRecogInt, bi_recog_int},
      {Builtin::VrPlayAndRecogDate, bi_date},
      {Builtin::VrPlayAndRecogTime, bi_time},
      {Builtin::VrPlayAndRecogPhoneNumber, bi_phone_number},
      {Builtin::VrPlayAndRecogAlpha, bi_alpha},
      {Builtin::VrPlayAndRecogAlphaNum, bi_alpha_num},
      {Builtin::VrPlayAndRecogMoney, bi_money},
      {Builtin::VrPlayAndRecogUser, bi_user},
      {Builtin::VrPlayAndRecogGrammar, bi_grammar},
      {Builtin::VrExecuteForm, bi_form},
      {Builtin::VrStartSession, bi_start_session},
      {Builtin::VrEndSession, bi_end_session},
  });
  // The result queries have their own table, and this call is what makes them known to the engine.
  register_vr_results();
}
