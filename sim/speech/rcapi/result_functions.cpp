// Status texts, configurations and recognition results.
#include <cstdlib>
#include <cstring>

#include "exports.h"

namespace {

// Reads two forms of entry from argv, starting at index 0, so a program name in front is not
// skipped. "rm.Port=80" stores "80" under "rm.Port"; "-port" followed by "80" takes both entries
// and stores "80" under "port". A later entry for the same name overwrites an earlier one. The
// caller owns what comes back and ends it with NuanceConfigFree.
NuanceConfig* BuildConfig(int* argc, const char** argv) {
  if (!argc || (*argc > 0 && !argv)) return nullptr;
  auto* config = new NuanceConfig;
  for (int i = 0; i < *argc; ++i) {
    // A null entry is read as empty text, which fits neither form, so it ends the build below.
    const std::string entry = argv[i] ? argv[i] : "";
    const std::size_t eq = entry.find('=');
    // The '=' form is tried first and needs at least one character before the sign. Only the first
    // '=' splits, so "a=b=c" stores "b=c" under "a".
    if (eq != std::string::npos && eq > 0) {
      config->values[entry.substr(0, eq)] = entry.substr(eq + 1);
    } else if (entry.size() > 1 && entry[0] == '-' && i + 1 < *argc) {
      // The pre-increment consumes the value's entry, so the loop goes on after it. The test of i
      // + 1 above keeps this read inside argv.
      config->values[entry.substr(1)] = argv[++i] ? argv[i] : "";
    } else {
      // One entry of neither form fails the whole build: the caller gets null and no partly filled
      // configuration.
      delete config;
      return nullptr;
    }
  }
  return config;
}

// The pointer leads into the configuration's own map, so it must be used before the setting is
// erased or the configuration freed. A null configuration or name looks the same as a missing
// setting, and the getters report both as NUANCE_NOT_FOUND.
const std::string* Lookup(const NuanceConfig* config, const char* name) {
  if (!config || !name) return nullptr;
  auto it = config->values.find(name);
  return it == config->values.end() ? nullptr : &it->second;
}

// Settings are kept as text, so both numeric getters parse them here as a double and then convert
// to the type asked for. Read as int, "2.7" gives 2. The output is written only on success.
template <class T>
NuanceStatus Number(const NuanceConfig* config, const char* name, T* out) {
  if (!out) return NUANCE_NULL_POINTER;
  const std::string* value = Lookup(config, name);
  if (!value) return NUANCE_NOT_FOUND;
  char* end = nullptr;
  const double number = std::strtod(value->c_str(), &end);
  // strtod stops at the first character it can't use, so "12ab" leaves end at 'a' and is refused.
  // Empty text needs a test of its own, because there end already points at the terminating zero.
  if (value->empty() || *end) return NUANCE_WRONG_TYPE;
  *out = static_cast<T>(number);
  return NUANCE_OK;
}

// All three setters end here, so a number and a string of the same name share one entry and the
// last one set wins.
NuanceStatus SetValue(NuanceConfig* config, const char* name, const std::string& value) {
  if (!config || !name) return NUANCE_NULL_POINTER;
  config->values[name] = value;
  return NUANCE_OK;
}

// Turns an answer index into a pointer, or null for a null result or an index outside 0 to size -
// 1. Callers that must tell the two causes apart look at the result again. The pointer is good
// only while the result's answers stay unchanged.
const RecAnswer* Answer(const RecResult* result, int answer) {
  if (!result || answer < 0 || answer >= static_cast<int>(result->answers.size())) return nullptr;
  return &result->answers[answer];
}

// The common path of the getters that give one int per answer: it checks the pointers and the
// index, then lets get work out the number. The output is left alone on failure.
template <class Get>
NuanceStatus AnswerValue(const RecResult* result, int answer, int* out, Get get) {
  if (!out) return NUANCE_NULL_POINTER;
  const RecAnswer* a = Answer(result, answer);
  // Answer gives null for both causes, so a result that exists means the index was at fault.
  if (!a) return result ? NUANCE_ARGUMENT_OUT_OF_RANGE : NUANCE_NULL_POINTER;
  *out = get(*a);
  return NUANCE_OK;
}

int WordCount(const RecAnswer& a) { return static_cast<int>(speechsim::Words(a.text).size()); }

}  // namespace

extern "C" const char* NuanceStatusToString(NuanceStatus status) { return rcsim::StatusName(status); }

RCAPI_EXPORT(NuanceStatusMessage);
const char* NuanceStatusMessagePublicWrapper(NuanceStatus status) { return rcsim::StatusMessage(status); }

RCAPI_EXPORT(NuanceConfigBuildSimple);
NuanceConfig* NuanceConfigBuildSimplePublicWrapper(int* argc_ptr, const char** argv) {
  return BuildConfig(argc_ptr, argv);
}

// The debug level of "client.DebugLevel" is kept like any other setting.
RCAPI_EXPORT(NuanceConfigBuildSetDebugLevel);
// Builds as NuanceConfigBuildSimple does, then adds "0" for the debug level only if the arguments
// gave none, so a level from the command line is kept.
NuanceConfig* NuanceConfigBuildSetDebugLevelPublicWrapper(int* argc_ptr, const char** argv) {
  NuanceConfig* config = BuildConfig(argc_ptr, argv);
  if (config && !config->values.count("client.DebugLevel")) config->values["client.DebugLevel"] = "0";
  return config;
}

RCAPI_EXPORT(NuanceConfigSetIntParameter);
NuanceStatus NuanceConfigSetIntParameterPublicWrapper(NuanceConfig* config, const char* param_name, int value) {
  return SetValue(config, param_name, std::to_string(value));
}

RCAPI_EXPORT(NuanceConfigSetFloatParameter);
// std::to_string writes six decimals, so 0.5 is kept as "0.500000" and 0.0000001 as "0.000000".
// The string getter gives back that text, not the digits the caller wrote.
NuanceStatus NuanceConfigSetFloatParameterPublicWrapper(NuanceConfig* config, const char* param_name, double value) {
  return SetValue(config, param_name, std::to_string(value));
}

RCAPI_EXPORT(NuanceConfigSetStringParameter);
NuanceStatus NuanceConfigSetStringParameterPublicWrapper(NuanceConfig* config, const char* param_name,
                                                         const char* param_value) {
  // This must come before the call below, which makes a std::string of the value; making one from
  // a null pointer is undefined.
  if (!param_value) return NUANCE_NULL_POINTER;
  return SetValue(config, param_name, param_value);
}

RCAPI_EXPORT(NuanceConfigGetIntParameter);
NuanceStatus NuanceConfigGetIntParameterPublicWrapper(const NuanceConfig* config, const char* param_name,
                                                      int* param_valueP) {
  return Number(config, param_name, param_valueP);
}

RCAPI_EXPORT(NuanceConfigGetFloatParameter);
NuanceStatus NuanceConfigGetFloatParameterPublicWrapper(const NuanceConfig* config, const char* param_name,
                                                        double* param_valueP) {
  return Number(config, param_name, param_valueP);
}

RCAPI_EXPORT(NuanceConfigGetStringParameter);
NuanceStatus NuanceConfigGetStringParameterPublicWrapper(const NuanceConfig* config, const char* param_name,
                                                         char* output_buffer, int buffer_len) {
  const std::string* value = Lookup(config, param_name);
  return value ? rcsim::CopyOut(*value, output_buffer, buffer_len) : NUANCE_NOT_FOUND;
}

RCAPI_EXPORT(NuanceConfigFree);
void NuanceConfigFreePublicWrapper(NuanceConfig* config) { delete config; }

RCAPI_EXPORT(RecResultNew);
RecResult* RecResultNewPublicWrapper() { return new RecResult; }

RCAPI_EXPORT(RecResultDelete);
NuanceStatus RecResultDeletePublicWrapper(RecResult* rec_result) {
  if (!rec_result) return NUANCE_NULL_POINTER;
  delete rec_result;
  return NUANCE_OK;
}

RCAPI_EXPORT(RecResultGetType);
// Gives the raw type number; RecResultTypeMessage turns the same field into words.
NuanceStatus RecResultGetTypePublicWrapper(const RecResult* rec_result, int* type) {
  if (!rec_result || !type) return NUANCE_NULL_POINTER;
  *type = rec_result->type;
  return NUANCE_OK;
}

RCAPI_EXPORT(RecResultTypeMessage);
const char* RecResultTypeMessagePublicWrapper(const RecResult* rec_result) {
  if (!rec_result) return nullptr;
  switch (rec_result->type) {
    case REC_RESULT_RECOGNITION: return "recognition";
    case REC_RESULT_REJECTION: return "rejection";
    // Whatever is neither a recognition nor a rejection is told as no speech, so a new result type
    // would need a case of its own here.
    default: return "no speech";
  }
}

RCAPI_EXPORT(RecResultNumAnswers);
NuanceStatus RecResultNumAnswersPublicWrapper(const RecResult* rec_result, int* num) {
  if (!rec_result || !num) return NUANCE_NULL_POINTER;
  *num = static_cast<int>(rec_result->answers.size());
  return NUANCE_OK;
}

RCAPI_EXPORT(RecResultString);
NuanceStatus RecResultStringPublicWrapper(const RecResult* rec_result, int answer, char* buffer, int buffer_len) {
  const RecAnswer* a = Answer(rec_result, answer);
  // A null result ends as NUANCE_ARGUMENT_OUT_OF_RANGE here, where the getters built on
  // AnswerValue say NUANCE_NULL_POINTER.
  return a ? rcsim::CopyOut(a->text, buffer, buffer_len) : NUANCE_ARGUMENT_OUT_OF_RANGE;
}

RCAPI_EXPORT(RecResultNLResult);
// Replaces all that nl_result held with a single interpretation made of the answer's slots and
// confidence, along with the words of its text. On failure the old content stays.
NuanceStatus RecResultNLResultPublicWrapper(const RecResult* rec_result, int answer, NLResult* nl_result) {
  const RecAnswer* a = Answer(rec_result, answer);
  if (!nl_result) return NUANCE_NULL_POINTER;
  if (!a) return NUANCE_ARGUMENT_OUT_OF_RANGE;
  *nl_result = NLResult{{{a->slots, a->confidence}}, 0, speechsim::Words(a->text)};
  return NUANCE_OK;
}

RCAPI_EXPORT(RecResultConfidenceForIthSlot);
// The slot index is checked against the active interpretation of nl_result, but the confidence
// comes from the answer. Slots have no confidence of their own, so both outputs get the same
// number for each valid index.
NuanceStatus RecResultConfidenceForIthSlotPublicWrapper(const RecResult* rec_result, int answer, NLResult* nl_result,
                                                        int slot_index, int* all_conf, int* necessary_conf) {
  const RecAnswer* a = Answer(rec_result, answer);
  if (!a) return NUANCE_ARGUMENT_OUT_OF_RANGE;
  if (!all_conf || !necessary_conf) return NUANCE_NULL_POINTER;
  const NLInterpretation* i = nl_result ? nl_result->Active() : nullptr;
  if (!i || slot_index < 0 || slot_index >= static_cast<int>(i->slots.size())) return NUANCE_ARGUMENT_OUT_OF_RANGE;
  *all_conf = *necessary_conf = a->confidence;
  return NUANCE_OK;
}

RCAPI_EXPORT(RecResultConfidenceForSlot);
// Finds the name's position in the active interpretation and leaves the rest to the function
// above, which checks the answer and the output pointers. The first slot of that name counts. An
// unknown name gives NUANCE_NOT_FOUND before the answer index is looked at.
NuanceStatus RecResultConfidenceForSlotPublicWrapper(const RecResult* rec_result, int answer, NLResult* nl_result,
                                                     const char* slot_name, int* all_conf, int* necessary_conf) {
  const NLInterpretation* i = nl_result ? nl_result->Active() : nullptr;
  if (!i || !slot_name) return NUANCE_NULL_POINTER;
  for (std::size_t k = 0; k < i->slots.size(); ++k)
    if (i->slots[k].first == slot_name)
      return RecResultConfidenceForIthSlotPublicWrapper(rec_result, answer, nl_result, static_cast<int>(k), all_conf,
                                                        necessary_conf);
  return NUANCE_NOT_FOUND;
}

// Each point of confidence below 100 costs 10: a confidence of 85 gives (85 - 100) * 10 = -150.
RCAPI_EXPORT(RecResultTotalProbability);
NuanceStatus RecResultTotalProbabilityPublicWrapper(const RecResult* rec_result, int answer, int* total_prob) {
  // A log probability: 0 for a certain answer, lower for doubtful ones.
  return AnswerValue(rec_result, answer, total_prob, [](const RecAnswer& a) { return (a.confidence - 100) * 10; });
}

RCAPI_EXPORT(RecResultOverallConfidence);
NuanceStatus RecResultOverallConfidencePublicWrapper(const RecResult* rec_result, int answer, int* conf) {
  return AnswerValue(rec_result, answer, conf, [](const RecAnswer& a) { return a.confidence; });
}

RCAPI_EXPORT(RecResultNumWords);
NuanceStatus RecResultNumWordsPublicWrapper(const RecResult* rec_result, int answer, int* num_words) {
  return AnswerValue(rec_result, answer, num_words, WordCount);
}

RCAPI_EXPORT(RecResultWordConfidence);
NuanceStatus RecResultWordConfidencePublicWrapper(const RecResult* rec_result, int answer, int word, int* conf) {
  const RecAnswer* a = Answer(rec_result, answer);
  // Only the word index is judged here. When there is no such answer the test is skipped, and
  // AnswerValue below picks the status for it. Words have no confidence of their own, so a valid
  // index gives that of the whole answer.
  if (a && (word < 0 || word >= WordCount(*a))) return NUANCE_ARGUMENT_OUT_OF_RANGE;
  return AnswerValue(rec_result, answer, conf, [](const RecAnswer& x) { return x.confidence; });
}

RCAPI_EXPORT(RecResultOverallConfidenceWithoutFiller);
NuanceStatus RecResultOverallConfidenceWithoutFillerPublicWrapper(const RecResult* rec_result, int answer, int* conf) {
  return AnswerValue(rec_result, answer, conf, [](const RecAnswer& a) { return a.confidence; });
}

RCAPI_EXPORT(RecResultCopy);
// The assignment replaces what the target held, so the target must be an existing result, such as
// one from RecResultNew.
NuanceStatus RecResultCopyPublicWrapper(const RecResult* from, RecResult* to) {
  if (!from || !to) return NUANCE_NULL_POINTER;
  *to = *from;
  return NUANCE_OK;
}

RCAPI_EXPORT(RecResultSize);
// sizeof is fixed when compiling, so the number is the same however many answers a result has.
int RecResultSizePublicWrapper() { return static_cast<int>(sizeof(RecResult)); }

RCAPI_EXPORT(RecResultGetTextResult);
NuanceStatus RecResultGetTextResultPublicWrapper(const RecResult* rec_result, char* buffer, int buffer_len) {
  if (!rec_result) return NUANCE_NULL_POINTER;
  // The null format is passed on without a check by FormatFault, and the count of answers as the
  // limit leaves none out.
  return rcsim::CopyOut(rcsim::Format(*rec_result, nullptr, static_cast<int>(rec_result->answers.size())), buffer,
                        buffer_len);
}

RCAPI_EXPORT(RecResultFormatTextResult);
NuanceStatus RecResultFormatTextResultPublicWrapper(const RecResult* rec_result, const char* format, int max_answers,
                                                    char* buffer, int buffer_len) {
  if (!rec_result || !format) return NUANCE_NULL_POINTER;
  // The format is checked before any text is made, so a bad one leaves the buffer untouched.
  if (rcsim::FormatFault(format)) return NUANCE_INVALID_FORMAT;
  return rcsim::CopyOut(rcsim::Format(*rec_result, format, max_answers), buffer, buffer_len);
}

RCAPI_EXPORT(CheckTextResultFormat);
// The fault number serves twice: as the verdict, where 0 means the format is good, and as the
// index given back. The index is optional and is written on success too, as 0.
NuanceStatus CheckTextResultFormatPublicWrapper(const char* format, int* index) {
  if (!format) return NUANCE_NULL_POINTER;
  const int fault = rcsim::FormatFault(format);
  if (index) *index = fault;
  return fault ? NUANCE_INVALID_FORMAT : NUANCE_OK;
}

RCAPI_EXPORT(NLResultFormatTextResult);
NuanceStatus NLResultFormatTextResultPublicWrapper(const NLResult* nl_result, const char* format, int max_answers,
                                                   char* buffer, int buffer_len) {
  if (!nl_result || !format) return NUANCE_NULL_POINTER;
  if (rcsim::FormatFault(format)) return NUANCE_INVALID_FORMAT;
  // Format works on recognition results, so the interpretations are first put into a temporary
  // one, one answer each. They share the words of nl_result, so the answers have the same text and
  // differ in confidence and slots.
  RecResult result;
  for (const NLInterpretation& i : nl_result->interpretations) {
    std::string text;
    for (const std::string& w : nl_result->words) text += (text.empty() ? "" : " ") + w;
    result.answers.push_back({text, i.confidence, i.slots});
  }
  return rcsim::CopyOut(rcsim::Format(result, format, max_answers), buffer, buffer_len);
}

// A result read back from a text result of the default format: one answer
// per line, fully confident.
RCAPI_EXPORT(RecResultNewWithTextResult);
RecResult* RecResultNewWithTextResultPublicWrapper(const char* result_string, NuanceStatus* status, const char* format,
                                                   int max_answers) {
  // A null format, an empty one and "%t" are taken as the default form; another format gives
  // NUANCE_NOT_SUPPORTED. The status pointer may be null.
  const bool plain = !format || !*format || std::strcmp(format, "%t") == 0;
  if (!result_string || !plain) {
    if (status) *status = result_string ? NUANCE_NOT_SUPPORTED : NUANCE_NULL_POINTER;
    return nullptr;
  }
  auto* result = new RecResult;
  result->type = REC_RESULT_RECOGNITION;
  const std::string text = result_string;
  // For "a\nb" the first line runs from 0 to 1, the second from 2 to 3, and at = 4 is past the
  // size of 3 and ends the loop. The <= lets an empty text give one empty answer. A max_answers of
  // 0 or less gives a result with no answers.
  for (std::size_t at = 0; at <= text.size() && static_cast<int>(result->answers.size()) < max_answers;) {
    // The last line has no line break after it; find then gives npos, and min brings that back to
    // the end of the text.
    const std::size_t end = std::min(text.find('\n', at), text.size());
    speechsim::Utterance u{text.substr(at, end - at), 100, ""};
    result->answers.push_back({u.text, 100, speechsim::SlotsOf(u, "text")});
    at = end + 1;
  }
  if (status) *status = NUANCE_OK;
  return result;
}
