/*
 * Holds a private copy of a recognition result and turns it into counts, scores and text for the
 * device. CopyResult fills the handler, whose readers check the hypothesis number, counted from 1,
 * before asking the engine, which counts from 0. Interpretation text is built slot by slot, with
 * one spare value object per nesting level for structures and lists. The filter sits in front of
 * the handler and applies the word limits given to Start.
 */
#include "nu8vrresult.h"

#include <cstdio>
#include <cstring>

#include "velim/errors.h"

#define RESULTSTORE() ErrStore("Nu8VrResultHandler", __LINE__)

namespace {

constexpr int kSlotNameSize = 512;
constexpr int kFeatureNameSize = 256;
// "-2147483648" has 11 characters, and the terminator makes 12.
constexpr int kIntRoom = 12;
// Smallest room in which a float is attempted; the write itself is still bounded by the actual
// room.
constexpr int kFloatRoom = 32;
constexpr int kMaxFormattedAnswers = 1000;

const char* StatusText(NuanceStatus status) {
  // The text goes into a %s, so a status without a message must become an empty string.
  const char* text = NuanceStatusMessage(status);
  return text ? text : "";
}

}  // namespace

// A constructor cannot return a failure, so valid turns true only after the last allocation has
// succeeded.
CNu8VrResultHandler::CNu8VrResultHandler() {
  recResult = RecResultNew();
  if (!recResult) {
    RESULTSTORE(), Err_(1, "Failed to allocate recResult");
    return;
  }
  NuanceStatus status = NUANCE_OK;
  nlResult = NLInitializeResult(&status);
  if (!nlResult || status != NUANCE_OK) {
    RESULTSTORE(), Err_(14, "Failed to allocate Natural language Result");
    return;
  }
  for (NLValue*& value : values) {
    value = NLNewValue(&status);
    if (!value || status != NUANCE_OK) {
      RESULTSTORE(), Err_(15, "Failed to allocate Natural language value");
      // Values made before the failing one are freed here and set to null, as is nlResult, so that
      // the destructor does not free them again. recResult is left to the destructor.
      for (NLValue*& made : values) {
        if (made) NLFreeValue(made);
        made = nullptr;
      }
      NLFreeResult(nlResult);
      nlResult = nullptr;
      return;
    }
  }
  valid = true;
}

CNu8VrResultHandler::~CNu8VrResultHandler() {
  if (recResult) RecResultDelete(recResult);
  for (NLValue* value : values)
    if (value) NLFreeValue(value);
  if (nlResult) NLFreeResult(nlResult);
}

bool CNu8VrResultHandler::CopyResult(const RecResult* clientResult) {
  // Later reads work on this copy and not on the client's object.
  const NuanceStatus status = RecResultCopy(clientResult, recResult);
  if (status != NUANCE_OK) return RESULTSTORE(), Err_(2, "Internal Error : %s", StatusText(status));
  return true;
}

bool CNu8VrResultHandler::GetTextResult(char* buffer, int size, int* needed) {
  const NuanceStatus status = RecResultGetTextResult(recResult, buffer, size);
  // The engine gives no exact size here, so twice the current one is suggested: 100 bytes fail
  // with 200 in needed. On success needed is not written.
  if (status == NUANCE_BUFFER_TOO_SMALL) *needed = size * 2;
  if (status != NUANCE_OK) return RESULTSTORE(), Err_(4, "Failed to get result : %s", StatusText(status));
  return true;
}

bool CNu8VrResultHandler::FormatTextResult(const char* format, char* buffer, int size, int* needed) {
  // At most kMaxFormattedAnswers answers enter the formatted text.
  const NuanceStatus status = RecResultFormatTextResult(recResult, format, kMaxFormattedAnswers, buffer, size);
  if (status == NUANCE_BUFFER_TOO_SMALL) *needed = size * 2;
  if (status != NUANCE_OK) return RESULTSTORE(), Err_(3, "Failed to get result : %s", StatusText(status));
  return true;
}

bool CNu8VrResultHandler::GetHypoCount(int* count) {
  const NuanceStatus status = RecResultNumAnswers(recResult, count);
  if (status != NUANCE_OK) return RESULTSTORE(), Err_(5, "Internal Error : %s", StatusText(status));
  return true;
}

// With three answers 1 to 3 pass, while 0 and 4 give error 9. A failure to read the number of
// answers is reported as out of range too.
bool CNu8VrResultHandler::CheckHypo(int n) {
  int answers = 0;
  if (n >= 1 && RecResultNumAnswers(recResult, &answers) == NUANCE_OK && n <= answers) return true;
  return RESULTSTORE(), Err_(9, "Hypothesis index out of range");
}

bool CNu8VrResultHandler::GetOverallConfidence(int n, int* confidence) {
  if (!CheckHypo(n)) return false;
  // n - 1 turns the caller's count from 1 into the engine's index from 0.
  const NuanceStatus status = RecResultOverallConfidence(recResult, n - 1, confidence);
  if (status != NUANCE_OK) return RESULTSTORE(), Err_(6, "Internal Error : %s", StatusText(status));
  return true;
}

bool CNu8VrResultHandler::GetNumWords(int n, int* words) {
  if (!CheckHypo(n)) return false;
  const NuanceStatus status = RecResultNumWords(recResult, n - 1, words);
  if (status != NUANCE_OK) return RESULTSTORE(), Err_(7, "Internal Error : %s", StatusText(status));
  return true;
}

// The interpretation's slots one after the other, each value formatted by
// its type; members of structures are followed by a blank.
bool CNu8VrResultHandler::GetNLText(int n, char* buffer, int size, int* needed) {
  if (!CheckHypo(n)) return false;
  NuanceStatus status = RecResultNLResult(recResult, n - 1, nlResult);
  if (status != NUANCE_OK) return RESULTSTORE(), Err_(13, "Internal Error : %s", StatusText(status));
  // The length is measured after each slot, and an empty structure writes nothing, so there must
  // be a terminator from the start.
  if (size > 0) buffer[0] = '\0';
  const int count = NLGetNumberOfFilledSlots(nlResult, &status);
  // An answer without an interpretation counts as a failure, not as empty text.
  if (count == 0) return RESULTSTORE(), Err_(16, "Zero filled slots in NLGetNumberOfFilledSlots");
  // The slot itself uses values[0]; nested values move on to higher levels and come back.
  level = 0;
  int used = 0;
  for (int i = 0; i < count; ++i) {
    char name[kSlotNameSize] = {};
    int type = -1;
    status = NLGetIthSlotNameAndType(nlResult, i, name, sizeof name, &type);
    if (status != NUANCE_OK) return RESULTSTORE(), Err_(17, "Internal Error : %s", StatusText(status));
    status = NLGetSlotValue(nlResult, name, values[level]);
    if (status != NUANCE_OK) return RESULTSTORE(), Err_(18, "Internal Error : %s", StatusText(status));
    // Each slot is written over the previous terminator with no separator: the integer 12 and the
    // string "abc" give "12abc", with used going from 0 to 2 to 5. A failing slot ends the call
    // and leaves the earlier text in the buffer.
    const Fragment fragment = FormatValue(values[level], type, "", buffer + used, size - used);
    if (fragment == Fragment::TooSmall) *needed = size * 2;
    if (fragment != Fragment::Ok) return false;
    used += static_cast<int>(std::strlen(buffer + used));
  }
  return true;
}

// Works in two ways. With a feature name, value is a structure and the named simple member is
// fetched as text; with an empty name, value itself is read by its type. room counts the
// terminator.
CNu8VrResultHandler::Fragment CNu8VrResultHandler::FormatValue(NLValue* value, int type, const char* feature, char* out,
                                                            int room) {
  NuanceStatus status = NUANCE_OK;
  if (*feature && (type == NL_INT_VALUE || type == NL_STRING_VALUE || type == NL_FLOAT_VALUE)) {
    // One byte is held back for the blank added below: with a room of 4, "12" and its terminator
    // take the 3 bytes offered, and the blank fills the fourth.
    status = room > 1 ? NLGetFeatureValueAsString(value, feature, out, room - 1) : NUANCE_BUFFER_TOO_SMALL;
    if (status == NUANCE_BUFFER_TOO_SMALL) return RESULTSTORE(), Err_(28, "Buffer too small"), Fragment::TooSmall;
    if (status != NUANCE_OK) return RESULTSTORE(), Err_(29, "Internal Error : %s", StatusText(status)), Fragment::Failed;
    std::strcat(out, " ");
    return Fragment::Ok;
  }
  switch (type) {
    case NL_INT_VALUE: {
      if (room < kIntRoom) return RESULTSTORE(), Err_(22, "Buffer too small"), Fragment::TooSmall;
      int number = 0;
      status = NLGetIntFromValue(value, &number);
      if (status != NUANCE_OK) return RESULTSTORE(), Err_(23, "Internal Error : %s", StatusText(status)), Fragment::Failed;
      std::snprintf(out, room, "%d", number);
      return Fragment::Ok;
    }
    case NL_STRING_VALUE:
      status = NLGetStringFromValue(value, out, room);
      if (status == NUANCE_BUFFER_TOO_SMALL) return RESULTSTORE(), Err_(26, "Buffer too small"), Fragment::TooSmall;
      if (status != NUANCE_OK) return RESULTSTORE(), Err_(27, "Internal Error : %s", StatusText(status)), Fragment::Failed;
      return Fragment::Ok;
    case NL_FLOAT_VALUE: {
      if (room < kFloatRoom) return RESULTSTORE(), Err_(24, "Buffer too small"), Fragment::TooSmall;
      double number = 0;
      status = NLGetFloatFromValue(value, &number);
      if (status != NUANCE_OK) return RESULTSTORE(), Err_(25, "Internal Error : %s", StatusText(status)), Fragment::Failed;
      std::snprintf(out, room, "%f", number);
      return Fragment::Ok;
    }
    case NL_STRUCTURE_VALUE: return FormatStructure(value, out, room);
    case NL_LIST_VALUE: return FormatList(value, out, room);
    // An unknown type fails without recording an error here.
    default: return Fragment::Failed;
  }
}

// A structure or list inside a structure, one nesting level further down.
CNu8VrResultHandler::Fragment CNu8VrResultHandler::FormatNested(NLValue* parent, const char* feature, int type, char* out,
                                                             int room) {
  // Checked before level is raised, so nesting deeper than the available values fails instead of
  // indexing past them.
  if (level + 1 >= kLevels) return Fragment::Failed;
  ++level;
  Fragment fragment = Fragment::Failed;
  // The child needs a value object of its own, because FormatStructure goes on reading members
  // from the parent afterwards.
  const NuanceStatus status = NLGetFeatureValue(parent, feature, values[level]);
  if (status != NUANCE_OK)
    RESULTSTORE(), Err_(21, "Internal Error : %s", StatusText(status));
  else
    fragment = FormatValue(values[level], type, "", out, room);
  // Lowered after failures as well, so that the parent's level is right again for its next member.
  --level;
  return fragment;
}

// Walks the members by index until the engine reports no more. The integer 12 and the string "abc"
// give "12 abc ", and a structure without members succeeds and writes nothing.
CNu8VrResultHandler::Fragment CNu8VrResultHandler::FormatStructure(NLValue* value, char* out, int room) {
  for (int k = 0;; ++k) {
    char name[kFeatureNameSize] = {};
    int type = -1;
    const NuanceStatus status = NLGetIthFeatureNameAndType(value, k, name, sizeof name, &type);
    if (status == NUANCE_NO_MORE_ITEMS) return Fragment::Ok;
    if (status != NUANCE_OK) return RESULTSTORE(), Err_(20, "Internal Error : %s", StatusText(status)), Fragment::Failed;
    const bool nested = type == NL_STRUCTURE_VALUE || type == NL_LIST_VALUE;
    // Simple members are read by name from this value; structures and lists are fetched into the
    // next level first.
    const Fragment fragment = nested ? FormatNested(value, name, type, out, room) : FormatValue(value, type, name, out, room);
    if (fragment != Fragment::Ok) return fragment;
    const int length = static_cast<int>(std::strlen(out));
    // out now points to the terminator, which the next member overwrites; that byte is still
    // counted in room.
    out += length;
    room -= length;
  }
}

// The items take turns in one value object a level down, so a nested structure among them uses the
// level after that. No separator is added: the integers 1, 2 and 3 give "123".
CNu8VrResultHandler::Fragment CNu8VrResultHandler::FormatList(NLValue* value, char* out, int room) {
  if (level + 1 >= kLevels) return Fragment::Failed;
  ++level;
  Fragment fragment = Fragment::Ok;
  for (int k = 0; fragment == Fragment::Ok; ++k) {
    int type = -1;
    const NuanceStatus status = NLGetIthValueAndTypeInList(value, k, values[level], &type);
    // The end of the list leaves fragment at Ok, so an empty list counts as success.
    if (status == NUANCE_NO_MORE_ITEMS) break;
    if (status != NUANCE_OK) {
      RESULTSTORE(), Err_(19, "Internal Error : %s", StatusText(status));
      fragment = Fragment::Failed;
      break;
    }
    fragment = FormatValue(values[level], type, "", out, room);
    const int length = static_cast<int>(std::strlen(out));
    out += length;
    room -= length;
  }
  --level;
  return fragment;
}

// ---- the filter ----

void CNu8VrResultFilter::Start(int minimum, int maximum) {
  minCount = minimum;
  maxCount = maximum;
  // -1 marks the word count as not yet read. Without this reset a new recognition would be judged
  // by the previous one's count.
  wordCount = -1;
}

bool CNu8VrResultFilter::ReadWordCount(int n) { return wordCount != -1 || handler.GetNumWords(n, &wordCount); }

bool CNu8VrResultFilter::GetHypoScore(int n, int* score) {
  if (minCount != -1) {
    if (!ReadWordCount(n)) return false;
    // Too few words are a valid answer with score 0, not an error: with a minimum of 4, three
    // words score 0 whatever the engine's confidence.
    if (wordCount < minCount) return *score = 0, true;
  }
  return handler.GetOverallConfidence(n, score);
}

bool CNu8VrResultFilter::GetWordCount(int n, int* count) {
  // The count is capped at the maximum: six words with a maximum of 4 report 4, and with -1 they
  // report 6.
  if (!ReadWordCount(n)) return false;
  *count = maxCount != -1 && maxCount < wordCount ? maxCount : wordCount;
  return true;
}

bool CNu8VrResultFilter::GetHypoStr(int n, char* buffer, int size, int* needed) {
  // The index is checked separately because ReadWordCount may answer from the stored count without
  // looking at it.
  if (!handler.CheckHypo(n) || !ReadWordCount(n)) return false;
  // Here too few words mean false and an empty string, whereas GetHypoScore succeeds with 0.
  if (minCount != -1 && wordCount < minCount) {
    if (size > 0) buffer[0] = '\0';
    return false;
  }
  // The limit is applied to the finished text: "123456" with a maximum of 4 is cut to "1234" by a
  // terminator at index 4, written only if that index lies inside the buffer.
  if (!handler.GetNLText(n, buffer, size, needed)) return false;
  // A digit or letter string's interpretation holds one character per word.
  if (maxCount != -1 && wordCount > maxCount && maxCount < size) buffer[maxCount] = '\0';
  return true;
}
