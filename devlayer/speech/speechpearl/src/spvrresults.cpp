// CSPVR's results: the engine's result block read as hypotheses of typed
// attributes (or, after learning a word, of words), the length limits of the
// counted kinds, and word spotting.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "spvr.h"
#include "velim/ovglobal.h"

// Turns the engine's result block into the counts, texts and scores that callers ask for, and adds
// or removes the words to spot. Data gives typed access to the block; HypothesisOf and WordOf
// check the caller's indexes, which start at 1, and FindAttribute picks the attribute that answers
// for a hypothesis. After learning a word, the text and score of a hypothesis come from its words
// and its own confidence instead. TrimResults changes the block in place, so it must run before
// the getters for its limits to show.
#define VRSTORE() ErrStore("SPVr", __LINE__)

namespace {

constexpr size_t kLongestTranscription = 4095;

const char* TypeName(int type) {
  switch (type) {
    case SPVRRESULTTYPE_Integer: return "Integer";
    case SPVRRESULTTYPE_Boolean: return "Boolean";
    case SPVRRESULTTYPE_Float: return "Float";
    case SPVRRESULTTYPE_String: return "String";
    case SPVRRESULTTYPE_Date: return "Date";
    default: return "Unknown";
  }
}

// A confidence of 0 to 1000 as a score of 0 to 100, rounded half up.
int Score(int confidence) { return (confidence + 5) / 10; }

bool IsCounted(int kind) { return kind == 2 || kind == 7 || kind == 8; }

struct Failure {
  int code;
  const char* text;
};
constexpr Failure kAddFailures[] = {{11004, "DS_SP_INVALID_HANDLE"}, {11015, "DS_SP_ADD_WORDS_FAILED"},
                                    {11029, "DS_SP_INVALID_POINTER"}, {11038, "DS_SP_TOO_MANY_WORDS"},
                                    {11050, "DS_SP_RESOURCE_SHARED"}, {11052, "DS_SP_NONTRANSCRIBABLE_WORDS"},
                                    {11053, "DS_SP_NO_SUCH_CATEGORY"}, {11065, "DS_SP_NO_SUCH_RESOURCE"}};
// Runs parallel to kAddFailures: 11015 stands at index 1 there and so reports 84. Reordering one
// table without the other would report wrong codes.
constexpr int kAddCodes[] = {79, 84, 80, 83, 78, 77, 82, 81};
constexpr Failure kRemoveFailures[] = {{11004, "DS_SP_INVALID_HANDLE"}, {11016, "DS_SP_REMOVE_WORDS_FAILED"},
                                       {11029, "DS_SP_INVALID_POINTER"}, {11050, "DS_SP_RESOURCE_SHARED"},
                                       {11053, "DS_SP_NO_SUCH_CATEGORY"}, {11065, "DS_SP_NO_SUCH_RESOURCE"}};
// Paired by index with kRemoveFailures in the same way, so 11016 reports 102.
constexpr int kRemoveCodes[] = {98, 102, 99, 97, 101, 100};

// The index of the engine's failure in the table, or -1.
template <size_t N>
int FailureIndex(DS_RESULT r, const Failure (&failures)[N]) {
  for (size_t i = 0; i < N; ++i)
    if (failures[i].code == static_cast<int>(r)) return static_cast<int>(i);
  return -1;
}

}  // namespace

const DS_SP_RESULT_DATA* CSPVR::Data() const {
  // A block too short for the header, such as an empty one, counts as no result, and callers must
  // handle the null.
  return result.size() >= sizeof(DS_SP_RESULT_DATA) ? reinterpret_cast<const DS_SP_RESULT_DATA*>(result.data())
                                                     : nullptr;
}

// Counted kinds with String results: longer answers are cut, shorter ones
// lose their confidence.
bool CSPVR::TrimResults() {
  const DS_SP_RESULT_DATA* data = Data();
  if (!data) return VRSTORE(), Err(133, "No results to trim");
  if (!IsCounted(kind) || resultType[kind] != SPVRRESULTTYPE_String) return true;
  for (uint32_t h = 0; h < data->nHypotheses; ++h) {
    const DS_SP_HYPOTHESIS& hypo = data->pHypotheses[h];
    for (uint32_t a = 0; a < hypo.nAttributes; ++a) {
      auto& attr = const_cast<DS_SP_ATTRIBUTE&>(hypo.pAttributes[a]);
      // Only the attribute that answers for the current kind is limited; others in the hypothesis
      // keep their text and confidence.
      if (attr.nType != SPVRRESULTTYPE_String || !attr.szValue || std::strcmp(attr.szName, attribute[kind]) != 0)
        continue;
      auto* text = const_cast<char*>(attr.szValue);
      const int length = static_cast<int>(std::strlen(text));
      // With a maximum of 4, "12345" becomes "1234" and keeps its confidence. With a minimum of 4,
      // "123" keeps its text but later scores 0. A negative maximum means no upper limit.
      if (maxLength >= 0 && length > maxLength) text[maxLength] = '\0';
      else if (length < minLength) attr.nConfidence = 0;
    }
  }
  return true;
}

// Takes an index from 1 and reports a missing result like a bad index. The code comes from the
// caller, so the error tells which request failed.
bool CSPVR::HypothesisOf(int n, int rangeCode, const DS_SP_HYPOTHESIS** out) {
  const DS_SP_RESULT_DATA* data = Data();
  if (!data || n < 1 || n > static_cast<int>(data->nHypotheses))
    return VRSTORE(), Err(rangeCode, "HypoIndex function argument is out of range");
  *out = &data->pHypotheses[n - 1];
  return true;
}

bool CSPVR::FindAttribute(int hypo, const DS_SP_ATTRIBUTE** out) {
  const DS_SP_HYPOTHESIS* h = nullptr;
  // The index here starts at 0, unlike in the getters, hence the + 1.
  if (!HypothesisOf(hypo + 1, 62, &h)) return false;
  // A spotted word is looked for first and wins over the attribute of the current kind. Both name
  // and type must match in either search.
  for (uint32_t a = 0; a < h->nAttributes; ++a)
    if (h->pAttributes[a].nType == SPVRRESULTTYPE_String && std::strcmp(h->pAttributes[a].szName, attribute[kWordSpot]) == 0)
      return *out = &h->pAttributes[a], true;
  for (uint32_t a = 0; a < h->nAttributes; ++a)
    if (h->pAttributes[a].nType == resultType[kind] && std::strcmp(h->pAttributes[a].szName, attribute[kind]) == 0)
      return *out = &h->pAttributes[a], true;
  return VRSTORE(), Err(68, "No attribute could be found of name '%s' and type '%s'", attribute[kind],
                        TypeName(resultType[kind]));
}

bool CSPVR::DoGetHypoCount(int* count) {
  const DS_SP_RESULT_DATA* data = Data();
  *count = data ? static_cast<int>(data->nHypotheses) : 0;
  return true;
}

bool CSPVR::DoGetHypoScore(int hypo, int* score) {
  const DS_SP_HYPOTHESIS* h = nullptr;
  // Learned words carry no attribute to look up, so the confidence of the hypothesis itself is
  // used.
  if (kind == kLearning) return HypothesisOf(hypo, 119, &h) && (*score = Score(h->nConfidence), true);
  // Checked here first so that a bad index reports 61; FindAttribute would report 62.
  if (!HypothesisOf(hypo, 61, &h)) return false;
  const DS_SP_ATTRIBUTE* a = nullptr;
  if (!FindAttribute(hypo - 1, &a)) return false;
  *score = Score(a->nConfidence);
  return true;
}

bool CSPVR::DoGetHypoStr(int hypo, char* buffer, int size, int* length) {
  std::string text;
  if (kind == kLearning) {
    const DS_SP_HYPOTHESIS* h = nullptr;
    if (!HypothesisOf(hypo, 120, &h)) return false;
    // The words are joined without a separator, and a word without text adds nothing.
    for (uint32_t w = 0; w < h->nWords; ++w) text += h->pWords[w].szText ? h->pWords[w].szText : "";
    if (text.size() > kLongestTranscription) return VRSTORE(), Err(121, "Transcription too long for result string");
    return OvCopyString(text.c_str(), buffer, size, length);
  }
  const DS_SP_ATTRIBUTE* a = nullptr;
  if (!FindAttribute(hypo - 1, &a)) return false;
  char number[64];
  switch (a->nType) {
    case SPVRRESULTTYPE_Integer: std::snprintf(number, sizeof number, "%d", a->nValue); text = number; break;
    case SPVRRESULTTYPE_Boolean:
      // Kind 0 answers yes or no; a boolean of another kind reads TRUE or FALSE.
      text = kind == 0 ? (a->nValue ? "yes" : "no") : (a->nValue ? "TRUE" : "FALSE");
      break;
    // Six decimals are written, so 2.5 becomes "2.500000".
    case SPVRRESULTTYPE_Float: std::snprintf(number, sizeof number, "%f", a->dValue); text = number; break;
    case SPVRRESULTTYPE_String: text = a->szValue ? a->szValue : ""; break;
    case SPVRRESULTTYPE_Date:
      // The range checks keep the text at eight digits: year 2024, month 3 and day 5 give
      // "20240305". The day is checked against 31 whatever the month.
      if (a->date.year < 0 || a->date.year > 9999) return VRSTORE(), Err(63, "Year is not between 0 and 9999");
      if (a->date.month < 1 || a->date.month > 12) return VRSTORE(), Err(64, "Month is not between 1 and 12");
      if (a->date.day < 1 || a->date.day > 31) return VRSTORE(), Err(65, "Day is not between 1 and 31");
      std::snprintf(number, sizeof number, "%.4d%.2d%.2d", a->date.year, a->date.month, a->date.day);
      text = number;
      break;
    default: return VRSTORE(), Err(66, "Unknown result type");
  }
  return OvCopyString(text.c_str(), buffer, size, length);
}

// Both indexes start at 1. The two codes let each getter report a bad hypothesis and a bad word
// apart.
bool CSPVR::WordOf(int n, int w, int hypoCode, int wordCode, const DS_SP_WORDRESULT** out) {
  const DS_SP_HYPOTHESIS* h = nullptr;
  if (!HypothesisOf(n, hypoCode, &h)) return false;
  if (w < 1 || w > static_cast<int>(h->nWords))
    return VRSTORE(), Err(wordCode, "WordIndex function argument is out of range");
  *out = &h->pWords[w - 1];
  return true;
}

bool CSPVR::DoGetWordCount(int hypo, int* count) {
  const DS_SP_HYPOTHESIS* h = nullptr;
  if (!HypothesisOf(hypo, 69, &h)) return false;
  *count = static_cast<int>(h->nWords);
  return true;
}

bool CSPVR::DoGetWordId(int hypo, int word, int* id) {
  const DS_SP_WORDRESULT* w = nullptr;
  // The assignment runs only after both indexes pass, so a failed call leaves the caller's id
  // untouched.
  return WordOf(hypo, word, 122, 123, &w) && (*id = w->nId, true);
}

bool CSPVR::DoGetWordStr(int hypo, int word, char* buffer, int size, int* length) {
  const DS_SP_WORDRESULT* w = nullptr;
  return WordOf(hypo, word, 71, 72, &w) && OvCopyString(w->szText ? w->szText : "", buffer, size, length);
}

bool CSPVR::DoGetWordScore(int hypo, int word, int* score) {
  const DS_SP_WORDRESULT* w = nullptr;
  return WordOf(hypo, word, 73, 74, &w) && (*score = Score(w->nScore), true);
}

// ---- word spotting ----

bool CSPVR::DoEnableWordSpotting(const char* word) {
  // The word serves as both spelling and tag, so the tag of a match is the word itself.
  const DS_SP_WORD w{word, word, nullptr, nullptr};
  uint32_t added = 0;
  // The one word-spotting name stands for the resource and for the category within it.
  const DS_RESULT r = DS_SP_addLocalWords(session, resource[kWordSpot], resource[kWordSpot], &w, 1, &added);
  if (r != DS_SP_OK) {
    const int i = FailureIndex(r, kAddFailures);
    // A failure outside the table keeps the engine's own number in the message.
    if (i < 0) return VRSTORE(), Err(87, "Unknown Error %d", static_cast<int>(r));
    return VRSTORE(), Err(kAddCodes[i], "%s", kAddFailures[i].text);
  }
  if (added == 0) return VRSTORE(), Err(88, "Local word not added");
  // Set only when a word really went in; a failed call leaves the flag as it was.
  localWordsAdded = true;
  return true;
}

bool CSPVR::DoDisableWordSpotting() {
  // Removes all words of the category at once, however many calls added them. If the engine
  // refuses, localWordsAdded stays as it was.
  const DS_RESULT r = DS_SP_removeLocalWords(session, resource[kWordSpot], resource[kWordSpot], nullptr, 0);
  if (r != DS_SP_OK) {
    const int i = FailureIndex(r, kRemoveFailures);
    if (i < 0) return VRSTORE(), Err(103, "Unknown Error %d", static_cast<int>(r));
    return VRSTORE(), Err(kRemoveCodes[i], "%s", kRemoveFailures[i].text);
  }
  localWordsAdded = false;
  return true;
}

// The macros are this source's own; others in its compiler run define theirs.
#undef VRSTORE
