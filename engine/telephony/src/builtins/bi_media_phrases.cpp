// Spoken values: numbers, dates, times, amounts and strings turned into
// prompts by the prompt builder in the element's language, and single
// prompts of an indexed prompt file.
#include <cstdio>

#include "engine/builtins.h"
#include "telephony/pymdev.h"
#include "telephony/pymdevmonitor.h"
#include "velim/prompt.h"
#include "velim/promptbuilder.h"
#include "velim/streammgr.h"
#include "bi_media.h"

namespace {

constexpr int kMaxPrompts = 100;
enum PhraseType { Integer = 1, Ordinal = 2, Date = 3, Time = 4, Money = 5, String = 6 };

// Appends the prompts to the element's list, then plays unless in play-list
// mode.
void play_prompts(CPymDev& elem, const CPrompt* prompts, int count, const char* termDigits) {
  for (int i = 0; i < count; ++i) {
    CStream* stream = nullptr;
    const bool added = CStreamMgr::OpenPrompt(&stream, prompts[i]) && elem.AddStream(*stream);
    if (stream) CStreamMgr::Close(stream);
    if (added) continue;
    // Outside play-list mode the list holds only this phrase: none of it stays.
    if (!elem.IsListMode()) elem.CloseStreams();
    return bi_ret_bool(false);
  }
  if (elem.IsListMode()) return rm_ret_bool(elem, true);
  play_list(elem, termDigits);
}

// A phrase longer than the prompt array is refused rather than spoken cut.
void play_phrase(const char* text, int type, int subtype, const char* termDigits) {
  CPymDev* elem = rm_take(RESTYPE_Media);
  if (!elem) return;
  if (!check_dev_idle(RESTYPE_Media)) return bi_ret_bool(false);
  CPrompt prompts[kMaxPrompts];
  int total = 0;
  if (!CPromptBuilder::BuildPromptList(text, elem->GetLanguage(), type, subtype, prompts,
                                       kMaxPrompts, &total))
    return bi_ret_bool(false);
  if (total > kMaxPrompts) {
    log_errorf("Prompt list is too long. Max length = %d", kMaxPrompts);
    return bi_ret_bool(false);
  }
  play_prompts(*elem, prompts, total, termDigits);
}

// MediaPlayInteger and its kin: (text, subtype, termination digits).
void phrase_of_type(int type) {
  const std::string text = bi_arg_ansi(0);
  play_phrase(text.c_str(), type, rm_arg_int(1, 0), rm_term_digits(2));
}

void bi_play_money() {
  char text[16];
  std::snprintf(text, sizeof text, "%d%04d", rm_arg_int(0, 0), rm_arg_int(1, 0));
  play_phrase(text, Money, 0, rm_term_digits(2));
}

void bi_play_user_defined() {
  const std::string text = bi_arg_ansi(1);
  play_phrase(text.c_str(), rm_arg_int(0, 0), rm_arg_int(2, 0), rm_term_digits(3));
}

void bi_play_prompt() {
  CPymDev* elem = rm_take(RESTYPE_Media);
  if (!elem) return;
  if (!check_dev_idle(RESTYPE_Media)) return bi_ret_bool(false);
  CPrompt prompt;
  if (!prompt.Set(bi_arg_ansi(0).c_str(), rm_arg_int(1, 0))) return bi_ret_bool(false);
  play_prompts(*elem, &prompt, 1, rm_term_digits(2));
}

void bi_set_language() {
  rm_query_bool(RESTYPE_Media, [](CPymDev& e, CDev&, bool* v) {
    return *v = e.SetLanguage(bi_arg_ansi(0).c_str());
  });
}

void bi_get_language() {
  rm_query_str(RESTYPE_Media, [](CPymDev& e, CDev&, std::string* v) {
    *v = e.GetLanguage();
    return true;
  });
}

}  // namespace

void register_media_phrases() {
  bi_register({
      {Builtin::MediaPlayInteger, [] { phrase_of_type(Integer); }},
      {Builtin::MediaPlayOrdinal, [] { phrase_of_type(Ordinal); }},
      {Builtin::MediaPlayDate, [] { phrase_of_type(Date); }},
      {Builtin::MediaPlayTime, [] { phrase_of_type(Time); }},
      {Builtin::MediaPlayString, [] { phrase_of_type(String); }},
      {Builtin::MediaPlayMoney, bi_play_money},
      {Builtin::MediaPlayUserDefined, bi_play_user_defined},
      {Builtin::MediaPlayPrompt, bi_play_prompt},
      {Builtin::MediaSetLanguage, bi_set_language},
      {Builtin::MediaGetLanguage, bi_get_language},
  });
}
