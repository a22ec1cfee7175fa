// Results of utterances and their texts.
#include "model.h"

#include <cstring>

namespace rcsim {

// Starts from the default REC_RESULT_NO_SPEECH and changes it only when there is text. Text "yes"
// with confidence 60 gives a recognition with one answer; with confidence 0 it gives a rejection
// whose answers stay empty.
RecResult ResultOf(const speechsim::Utterance& utterance) {
  RecResult result;
  if (utterance.text.empty()) return result;
  result.type = utterance.confidence > 0 ? REC_RESULT_RECOGNITION : REC_RESULT_REJECTION;
  if (result.type == REC_RESULT_RECOGNITION)
    result.answers.push_back({utterance.text, utterance.confidence, speechsim::SlotsOf(utterance, "text")});
  return result;
}

int TypeOf(const speechsim::Value& value) {
  switch (value.kind) {
    case speechsim::Value::Int: return NL_INT_VALUE;
    case speechsim::Value::Float: return NL_FLOAT_VALUE;
    case speechsim::Value::Struct: return NL_STRUCTURE_VALUE;
    case speechsim::Value::List: return NL_LIST_VALUE;
    // Strings land here, as does a kind not listed above.
    default: return NL_STRING_VALUE;
  }
}

NuanceStatus CopyOut(const std::string& text, char* buffer, int length) {
  if (!buffer) return NUANCE_NULL_POINTER;
  // The terminator needs a place too, hence the <=: "yes" has 3 characters, so a length of 3 is
  // refused and 4 is enough. Nothing is written on refusal.
  if (length <= static_cast<int>(text.size())) return NUANCE_BUFFER_TOO_SMALL;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return NUANCE_OK;
}

std::string FormatInterpretation(const speechsim::Slots& slots) {
  std::string out;
  for (const auto& [name, value] : slots) out += (out.empty() ? "" : " ") + name + "=" + value.Text();
  return out;
}

std::string Format(const RecResult& result, const char* format, int maxAnswers) {
  const std::string f = format && *format ? format : "%t";
  std::string out;
  for (int a = 0; a < static_cast<int>(result.answers.size()) && a < maxAnswers; ++a) {
    const RecAnswer& answer = result.answers[a];
    if (a) out += "\n";
    for (std::size_t i = 0; i < f.size(); ++i) {
      // A '%' at the very end has no letter after it and is copied as it is.
      if (f[i] != '%' || i + 1 == f.size()) {
        out += f[i];
        continue;
      }
      switch (f[++i]) {
        case 't': out += answer.text; break;
        case 'c': out += std::to_string(answer.confidence); break;
        case 'n': out += std::to_string(a + 1); break;
        case 'i': out += FormatInterpretation(answer.slots); break;
        // Covers "%%", which leaves one '%', and unknown letters, which appear without their '%'.
        default: out += f[i];
      }
    }
  }
  return out;
}

// In "%t %x" the '%' at index 3 precedes an unknown letter, so the result is 4.
int FormatFault(const char* format) {
  for (int i = 0; format[i]; ++i) {
    if (format[i] != '%') continue;
    // strchr also finds the terminator of its own string, so the second test is what catches a '%'
    // at the end.
    if (!std::strchr("tcni%", format[i + 1]) || !format[i + 1]) return i + 1;
    // Skipping the letter keeps the second '%' of "%%" from being read as a new start.
    ++i;
  }
  return 0;
}

namespace {

struct StatusText {
  NuanceStatus status;
  const char* name;
  const char* message;
};

const StatusText kStatuses[] = {
    {NUANCE_OK, "NUANCE_OK", "Success"},
    {NUANCE_ERROR, "NUANCE_ERROR", "Failure"},
    {NUANCE_ARGUMENT_OUT_OF_RANGE, "NUANCE_ARGUMENT_OUT_OF_RANGE", "Argument out of range"},
    {NUANCE_NULL_POINTER, "NUANCE_NULL_POINTER", "Null pointer"},
    {NUANCE_NOT_FOUND, "NUANCE_NOT_FOUND", "Not found"},
    {NUANCE_WRONG_TYPE, "NUANCE_WRONG_TYPE", "Value of another type"},
    {NUANCE_NO_SPEECH, "NUANCE_NO_SPEECH", "No speech before the timeout"},
    {NUANCE_ABORTED, "NUANCE_ABORTED", "Request aborted"},
    {NUANCE_NOT_SUPPORTED, "NUANCE_NOT_SUPPORTED", "Not supported by this engine"},
    {NUANCE_REJECTED, "NUANCE_REJECTED", "Utterance rejected"},
    {NUANCE_INVALID_FORMAT, "NUANCE_INVALID_FORMAT", "Invalid text result format"},
    {NUANCE_BUFFER_TOO_SMALL, "NUANCE_BUFFER_TOO_SMALL", "Buffer too small"},
    {NUANCE_NO_MORE_ITEMS, "NUANCE_NO_MORE_ITEMS", "No more items"},
};

// The pointer leads into the static table, so the strings handed out from it last for the whole
// program.
const StatusText* Find(NuanceStatus status) {
  for (const StatusText& s : kStatuses)
    if (s.status == status) return &s;
  return nullptr;
}

}  // namespace

const char* StatusName(NuanceStatus status) {
  const StatusText* s = Find(status);
  return s ? s->name : nullptr;
}

const char* StatusMessage(NuanceStatus status) {
  const StatusText* s = Find(status);
  return s ? s->message : nullptr;
}

}  // namespace rcsim
