// The recognition client's data: configurations, recognition results with
// their answers, natural-language results and values.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "speech/rcapi.h"
#include "speechsim.h"

struct NuanceConfig {
  std::map<std::string, std::string> values;
};

struct NLValue {
  bool set = false;
  speechsim::Value value;
};

// One reading of an answer.
struct NLInterpretation {
  speechsim::Slots slots;
  int confidence = 0;
};

struct NLResult {
  std::vector<NLInterpretation> interpretations;
  int active = 0;
  std::vector<std::string> words;
  const NLInterpretation* Active() const {
    return active >= 0 && active < static_cast<int>(interpretations.size()) ? &interpretations[active] : nullptr;
  }
  NLInterpretation* Active() {
    return active >= 0 && active < static_cast<int>(interpretations.size()) ? &interpretations[active] : nullptr;
  }
};

struct RecAnswer {
  std::string text;
  int confidence = 0;  // 0 to 100
  speechsim::Slots slots;
};

struct RecResult {
  int type = REC_RESULT_NO_SPEECH;
  std::vector<RecAnswer> answers;
};

namespace rcsim {

// The result of an utterance: one answer, or a rejection or silence.
RecResult ResultOf(const speechsim::Utterance& utterance);
// A value's type code (NL_INT_VALUE ...).
int TypeOf(const speechsim::Value& value);
// Copies 'text' with its terminator into 'buffer'; NUANCE_BUFFER_TOO_SMALL
// when it does not fit.
NuanceStatus CopyOut(const std::string& text, char* buffer, int length);
// A result written by a text-result format: per answer, "%t" the words, "%c"
// the confidence, "%n" the answer's number, "%i" the interpretation, "%%";
// answers on lines of their own. The default format is "%t".
std::string Format(const RecResult& result, const char* format, int maxAnswers);
std::string FormatInterpretation(const speechsim::Slots& slots);
// 0 when the format is sound, else the 1-based position of its first fault.
int FormatFault(const char* format);
// A status's name and message; null for a status the client does not have.
const char* StatusName(NuanceStatus status);
const char* StatusMessage(NuanceStatus status);

}  // namespace rcsim
