// Natural-language results, their slots, and values.
#include <algorithm>
#include <cctype>

#include "exports.h"

namespace {

using speechsim::Value;

// Null when the result is null or its active index points at no interpretation, as in a fresh or
// cleared result; callers need only one test for both.
const speechsim::Slots* ActiveSlots(const NLResult* nl) {
  const NLInterpretation* i = nl ? nl->Active() : nullptr;
  return i ? &i->slots : nullptr;
}

// A null result, no active interpretation, a null name and an unfilled slot all come back as null,
// so the value getters built on this report NUANCE_NOT_FOUND for them.
const Value* Slot(const NLResult* nl, const char* name) {
  const speechsim::Slots* slots = ActiveSlots(nl);
  if (!slots || !name) return nullptr;
  for (const auto& [slot, value] : *slots)
    if (slot == name) return &value;
  return nullptr;
}

// The counterpart of Slot for structures: a value of another kind gives null, not a type error.
// With two features of one name the first wins.
const Value* Feature(const NLValue* v, const char* name) {
  if (!v || !name || v->value.kind != Value::Struct) return nullptr;
  for (const auto& [feature, value] : v->value.fields)
    if (feature == name) return &value;
  return nullptr;
}

// Int and Float check in the same order: first the output pointer, then a missing value, then the
// kind. The output is written only on success.
NuanceStatus Int(const Value* value, int* out) {
  if (!out) return NUANCE_NULL_POINTER;
  if (!value) return NUANCE_NOT_FOUND;
  if (value->kind != Value::Int) return NUANCE_WRONG_TYPE;
  *out = static_cast<int>(value->number);
  return NUANCE_OK;
}

NuanceStatus Float(const Value* value, double* out) {
  if (!out) return NUANCE_NULL_POINTER;
  if (!value) return NUANCE_NOT_FOUND;
  // Whole numbers are widened, so an Int of 3 reads as 3.0; Int above makes no such conversion the
  // other way.
  if (value->kind != Value::Float && value->kind != Value::Int) return NUANCE_WRONG_TYPE;
  *out = value->kind == Value::Float ? value->real : static_cast<double>(value->number);
  return NUANCE_OK;
}

// Unlike in Int and Float, the value is checked before the output: a null buffer with a missing
// value gives NUANCE_NOT_FOUND, as CopyOut tests the buffer last.
NuanceStatus String(const Value* value, char* buffer, int length) {
  if (!value) return NUANCE_NOT_FOUND;
  if (value->kind != Value::String) return NUANCE_WRONG_TYPE;
  return rcsim::CopyOut(value->text, buffer, length);
}

// Takes a value of any kind through its Text(), where String refuses all but strings.
NuanceStatus AsString(const Value* value, char* buffer, int length) {
  return value ? rcsim::CopyOut(value->Text(), buffer, length) : NUANCE_NOT_FOUND;
}

NuanceStatus Type(const Value* value, int* type) {
  if (!type) return NUANCE_NULL_POINTER;
  if (!value) return NUANCE_NOT_FOUND;
  *type = rcsim::TypeOf(*value);
  return NUANCE_OK;
}

NuanceStatus CopyInto(const Value* value, NLValue* out) {
  if (!out) return NUANCE_NULL_POINTER;
  if (!value) return NUANCE_NOT_FOUND;
  out->value = *value;
  // Without the flag NLGetIntFromValue and its like would report NUANCE_NOT_FOUND for the copy.
  out->set = true;
  return NUANCE_OK;
}

// The NLSetValueTo functions end here, so the old value is replaced as a whole and the flag is
// raised in one place; a null target is caught here and not in them.
NuanceStatus SetTo(NLValue* v, Value value) {
  if (!v) return NUANCE_NULL_POINTER;
  v->value = std::move(value);
  v->set = true;
  return NUANCE_OK;
}

// Common ending of functions that return a number and report through an optional status. A null
// result gives -1, but the value argument is worked out before this test, so callers must guard
// their own use of the result.
int Count(const NLResult* nl, NuanceStatus* status, int value) {
  if (status) *status = nl ? NUANCE_OK : NUANCE_NULL_POINTER;
  return nl ? value : -1;
}

bool IsFiller(const std::string& word) {
  std::string w = word;
  // tolower is undefined for negative values other than EOF, and a plain char can be negative,
  // hence the cast.
  for (char& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return w == "uh" || w == "um" || w == "er" || w == "please";
}

}  // namespace

RCAPI_EXPORT(NLInitializeResult);
NLResult* NLInitializeResultPublicWrapper(NuanceStatus* status) {
  if (status) *status = NUANCE_OK;
  return new NLResult;
}

RCAPI_EXPORT(NLFreeResult);
void NLFreeResultPublicWrapper(NLResult* nl_result) { delete nl_result; }

// Replaces everything in the target, including the words and the active index. With either pointer
// null nothing happens and nothing is reported.
RCAPI_EXPORT(NLCopyResult);
void NLCopyResultPublicWrapper(const NLResult* from, NLResult* to) {
  if (from && to) *to = *from;
}

// The word count covers the whole utterance, the phrase count the slots of the active
// interpretation. Having none active is reported as NUANCE_NULL_POINTER, like a missing pointer.
RCAPI_EXPORT(NLGetInterpretationScore);
NuanceStatus NLGetInterpretationScorePublicWrapper(const NLResult* nl_result, int* num_words, int* num_phrases) {
  const speechsim::Slots* slots = ActiveSlots(nl_result);
  if (!slots || !num_words || !num_phrases) return NUANCE_NULL_POINTER;
  *num_words = static_cast<int>(nl_result->words.size());
  *num_phrases = static_cast<int>(slots->size());
  return NUANCE_OK;
}

// Perfect means a confidence of 100 or more: 99 gives 0. A result with no active interpretation
// gives 0 with NUANCE_OK, a null result -1.
RCAPI_EXPORT(NLIsScorePerfect);
int NLIsScorePerfectPublicWrapper(const NLResult* nl_result, NuanceStatus* status) {
  const NLInterpretation* i = nl_result ? nl_result->Active() : nullptr;
  return Count(nl_result, status, i && i->confidence >= 100 ? 1 : 0);
}

RCAPI_EXPORT(NLGetNumberOfInterpretations);
int NLGetNumberOfInterpretationsPublicWrapper(const NLResult* nl_result, NuanceStatus* status) {
  return Count(nl_result, status, nl_result ? static_cast<int>(nl_result->interpretations.size()) : 0);
}

RCAPI_EXPORT(NLMakeIthInterpretationActive);
NuanceStatus NLMakeIthInterpretationActivePublicWrapper(NLResult* nl_result, int index) {
  if (!nl_result) return NUANCE_NULL_POINTER;
  if (index < 0 || index >= static_cast<int>(nl_result->interpretations.size())) return NUANCE_ARGUMENT_OUT_OF_RANGE;
  nl_result->active = index;
  return NUANCE_OK;
}

RCAPI_EXPORT(NLGetNumberOfFilledSlots);
int NLGetNumberOfFilledSlotsPublicWrapper(const NLResult* nl_result, NuanceStatus* status) {
  const speechsim::Slots* slots = ActiveSlots(nl_result);
  return Count(nl_result, status, slots ? static_cast<int>(slots->size()) : 0);
}

// One interpretation is enough for NL_FULL_MATCH, whatever its slots hold; NL_PARTIAL_MATCH is not
// returned here.
RCAPI_EXPORT(NLGetMatchType);
int NLGetMatchTypePublicWrapper(const NLResult* nl_result, NuanceStatus* status) {
  return Count(nl_result, status, nl_result && !nl_result->interpretations.empty() ? NL_FULL_MATCH : NL_NO_MATCH);
}

RCAPI_EXPORT(NLMatchTypeAsString);
const char* NLMatchTypeAsStringPublicWrapper(int match_type) {
  switch (match_type) {
    case NL_NO_MATCH: return "NO_MATCH";
    case NL_FULL_MATCH: return "FULL_MATCH";
    case NL_PARTIAL_MATCH: return "PARTIAL_MATCH";
    default: return nullptr;
  }
}

// NUANCE_NO_MORE_ITEMS past the end lets a caller count up from 0 until it appears. The type is
// written before the name is copied, so it is set even when the buffer is too small.
RCAPI_EXPORT(NLGetIthSlotNameAndType);
NuanceStatus NLGetIthSlotNameAndTypePublicWrapper(const NLResult* nl_result, int index, char* slot_name_buffer,
                                                  int buffer_len, int* type) {
  const speechsim::Slots* slots = ActiveSlots(nl_result);
  if (!slots || !type) return NUANCE_NULL_POINTER;
  if (index < 0 || index >= static_cast<int>(slots->size())) return NUANCE_NO_MORE_ITEMS;
  *type = rcsim::TypeOf((*slots)[index].second);
  return rcsim::CopyOut((*slots)[index].first, slot_name_buffer, buffer_len);
}

// The positions of the slot's words in the utterance; the simulated grammar
// needs every word it matched.
RCAPI_EXPORT(NLGetIthSlotWords);
NuanceStatus NLGetIthSlotWordsPublicWrapper(const NLResult* nl_result, int index, int* necessary_words,
                                            int* num_necessary_words, int* unnecessary_words,
                                            int* num_unnecessary_words, int max_words) {
  const speechsim::Slots* slots = ActiveSlots(nl_result);
  if (!slots || !necessary_words || !num_necessary_words || !num_unnecessary_words) return NUANCE_NULL_POINTER;
  if (index < 0 || index >= static_cast<int>(slots->size())) return NUANCE_ARGUMENT_OUT_OF_RANGE;
  int n = 0;
  // For the utterance words to, new, york, the slot words new and york give positions 1 and 2; a
  // slot word absent from the utterance is skipped.
  for (const std::string& word : speechsim::Words((*slots)[index].second.Text())) {
    auto it = std::find(nl_result->words.begin(), nl_result->words.end(), word);
    if (it == nl_result->words.end()) continue;
    // The array is full while another position is waiting. The positions already stored stay in
    // it, but neither count is written.
    if (n == max_words) return NUANCE_BUFFER_TOO_SMALL;
    necessary_words[n++] = static_cast<int>(it - nl_result->words.begin());
  }
  *num_necessary_words = n;
  *num_unnecessary_words = 0;
  (void)unnecessary_words;
  return NUANCE_OK;
}

// The index found here fits the NLGetIthSlot functions as long as the active interpretation and
// its slots stay unchanged; clearing a slot moves the later ones down.
RCAPI_EXPORT(NLGetSlotIndex);
NuanceStatus NLGetSlotIndexPublicWrapper(const NLResult* nl_result, const char* slot_name, int* slot_index) {
  const speechsim::Slots* slots = ActiveSlots(nl_result);
  if (!slots || !slot_name || !slot_index) return NUANCE_NULL_POINTER;
  for (std::size_t i = 0; i < slots->size(); ++i)
    if ((*slots)[i].first == slot_name) {
      *slot_index = static_cast<int>(i);
      return NUANCE_OK;
    }
  return NUANCE_NOT_FOUND;
}

// Slots carry no confidence of their own, so both outputs receive that of the active
// interpretation and the index serves only for the range check.
RCAPI_EXPORT(NLGetIthSlotConfidence);
NuanceStatus NLGetIthSlotConfidencePublicWrapper(const NLResult* nl_result, int index, int* all_conf,
                                                 int* necessary_conf) {
  const NLInterpretation* i = nl_result ? nl_result->Active() : nullptr;
  if (!i || !all_conf || !necessary_conf) return NUANCE_NULL_POINTER;
  if (index < 0 || index >= static_cast<int>(i->slots.size())) return NUANCE_ARGUMENT_OUT_OF_RANGE;
  *all_conf = *necessary_conf = i->confidence;
  return NUANCE_OK;
}

RCAPI_EXPORT(NLSlotIsFilled);
int NLSlotIsFilledPublicWrapper(const NLResult* nl_result, const char* slot_name) {
  if (!nl_result || !slot_name) return -1;
  return Slot(nl_result, slot_name) ? 1 : 0;
}

RCAPI_EXPORT(NLGetSlotValue);
NuanceStatus NLGetSlotValuePublicWrapper(const NLResult* nl_result, const char* slot_name, NLValue* value) {
  return CopyInto(Slot(nl_result, slot_name), value);
}

RCAPI_EXPORT(NLGetIntSlotValue);
NuanceStatus NLGetIntSlotValuePublicWrapper(const NLResult* nl_result, const char* slot_name, int* int_value) {
  return Int(Slot(nl_result, slot_name), int_value);
}

RCAPI_EXPORT(NLGetFloatSlotValue);
NuanceStatus NLGetFloatSlotValuePublicWrapper(const NLResult* nl_result, const char* slot_name, double* float_value) {
  return Float(Slot(nl_result, slot_name), float_value);
}

RCAPI_EXPORT(NLGetStringSlotValue);
NuanceStatus NLGetStringSlotValuePublicWrapper(const NLResult* nl_result, const char* slot_name, char* buffer,
                                               int buffer_len) {
  return String(Slot(nl_result, slot_name), buffer, buffer_len);
}

RCAPI_EXPORT(NLGetSlotType);
NuanceStatus NLGetSlotTypePublicWrapper(const NLResult* nl_result, const char* slot_name, int* type) {
  return Type(Slot(nl_result, slot_name), type);
}

RCAPI_EXPORT(NLGetSlotValueAsString);
NuanceStatus NLGetSlotValueAsStringPublicWrapper(const NLResult* nl_result, const char* slot_name, char* buffer,
                                                 int buffer_len) {
  return AsString(Slot(nl_result, slot_name), buffer, buffer_len);
}

// Empties the object but does not free it: the words go too, the active index returns to 0, and
// the caller still owes NLFreeResult.
RCAPI_EXPORT(NLClearResult);
void NLClearResultPublicWrapper(NLResult* nl_result) {
  if (nl_result) *nl_result = NLResult{};
}

RCAPI_EXPORT(NLRemoveCurrentInterpretation);
void NLRemoveCurrentInterpretationPublicWrapper(NLResult* nl_result) {
  if (!nl_result || !nl_result->Active()) return;
  nl_result->interpretations.erase(nl_result->interpretations.begin() + nl_result->active);
  // The old index would now name the following interpretation or none. Going back to 0 picks the
  // first one left; with none left, Active() gives null.
  nl_result->active = 0;
}

RCAPI_EXPORT(NLClearSlot);
NuanceStatus NLClearSlotPublicWrapper(NLResult* nl_result, const char* slot) {
  NLInterpretation* i = nl_result ? nl_result->Active() : nullptr;
  if (!i || !slot) return NUANCE_NULL_POINTER;
  // erase_if returns how many slots it removed, so zero means that the name was not filled.
  const auto removed = std::erase_if(i->slots, [&](const auto& s) { return s.first == slot; });
  return removed ? NUANCE_OK : NUANCE_NOT_FOUND;
}

RCAPI_EXPORT(NLFillSlotWithValue);
NuanceStatus NLFillSlotWithValuePublicWrapper(NLResult* nl_result, const char* slot, const NLValue* value) {
  if (!nl_result || !slot || !value) return NUANCE_NULL_POINTER;
  // Gives an empty result its first interpretation, with confidence 0. Active() finds it because
  // the index is 0 in a new or cleared result and after NLRemoveCurrentInterpretation.
  if (nl_result->interpretations.empty()) nl_result->interpretations.push_back({});
  NLInterpretation* i = nl_result->Active();
  for (auto& [name, v] : i->slots)
    if (name == slot) {
      // Overwriting in place keeps the slot's index and prevents a second slot of the same name,
      // which lookups by name would not reach.
      v = value->value;
      return NUANCE_OK;
    }
  i->slots.emplace_back(slot, value->value);
  return NUANCE_OK;
}

RCAPI_EXPORT(NLIthWordIsFiller);
NuanceStatus NLIthWordIsFillerPublicWrapper(const NLResult* nl_result, int index, int* is_filler) {
  if (!nl_result || !is_filler) return NUANCE_NULL_POINTER;
  if (index < 0 || index >= static_cast<int>(nl_result->words.size())) return NUANCE_ARGUMENT_OUT_OF_RANGE;
  *is_filler = IsFiller(nl_result->words[index]) ? 1 : 0;
  return NUANCE_OK;
}

// The new value is not set: NLGetIntFromValue and its like give NUANCE_NOT_FOUND until a setter,
// or a getter that copies into it, has succeeded.
RCAPI_EXPORT(NLNewValue);
NLValue* NLNewValuePublicWrapper(NuanceStatus* status) {
  if (status) *status = NUANCE_OK;
  return new NLValue;
}

RCAPI_EXPORT(NLFreeValue);
void NLFreeValuePublicWrapper(NLValue* value) { delete value; }

// The set flag is copied as well, so copying from an unset value leaves the target unset.
RCAPI_EXPORT(NLCopyValue);
NuanceStatus NLCopyValuePublicWrapper(NLValue* to, const NLValue* from) {
  if (!to || !from) return NUANCE_NULL_POINTER;
  *to = *from;
  return NUANCE_OK;
}

// A null value and one not yet set are both passed on as null and so give NUANCE_NOT_FOUND; a set
// value of another kind gives NUANCE_WRONG_TYPE.
RCAPI_EXPORT(NLGetIntFromValue);
NuanceStatus NLGetIntFromValuePublicWrapper(const NLValue* value, int* int_value) {
  return Int(value && value->set ? &value->value : nullptr, int_value);
}

RCAPI_EXPORT(NLGetFloatFromValue);
NuanceStatus NLGetFloatFromValuePublicWrapper(const NLValue* value, double* float_value) {
  return Float(value && value->set ? &value->value : nullptr, float_value);
}

RCAPI_EXPORT(NLGetStringFromValue);
NuanceStatus NLGetStringFromValuePublicWrapper(const NLValue* value, char* buffer, int buffer_len) {
  return String(value && value->set ? &value->value : nullptr, buffer, buffer_len);
}

RCAPI_EXPORT(NLGetLengthOfList);
NuanceStatus NLGetLengthOfListPublicWrapper(const NLValue* value, int* len) {
  if (!value || !len) return NUANCE_NULL_POINTER;
  if (value->value.kind != Value::List) return NUANCE_WRONG_TYPE;
  *len = static_cast<int>(value->value.items.size());
  return NUANCE_OK;
}

// The type is optional here, which NLGetIthValueInList makes use of. The first index past the end
// gives NUANCE_NO_MORE_ITEMS, so a loop can end on it.
RCAPI_EXPORT(NLGetIthValueAndTypeInList);
NuanceStatus NLGetIthValueAndTypeInListPublicWrapper(const NLValue* value, int index, NLValue* item, int* type) {
  if (!value || !item) return NUANCE_NULL_POINTER;
  if (value->value.kind != Value::List) return NUANCE_WRONG_TYPE;
  if (index < 0 || index >= static_cast<int>(value->value.items.size())) return NUANCE_NO_MORE_ITEMS;
  const Value& v = value->value.items[index];
  if (type) *type = rcsim::TypeOf(v);
  return CopyInto(&v, item);
}

RCAPI_EXPORT(NLGetIthValueInList);
NuanceStatus NLGetIthValueInListPublicWrapper(const NLValue* value, int index, NLValue* item) {
  return NLGetIthValueAndTypeInListPublicWrapper(value, index, item, nullptr);
}

// Walks a structure as NLGetIthSlotNameAndType walks slots; here too the type is already written
// if the name does not fit.
RCAPI_EXPORT(NLGetIthFeatureNameAndType);
NuanceStatus NLGetIthFeatureNameAndTypePublicWrapper(const NLValue* value, int index, char* buffer, int buffer_len,
                                                     int* type) {
  if (!value || !type) return NUANCE_NULL_POINTER;
  if (value->value.kind != Value::Struct) return NUANCE_WRONG_TYPE;
  if (index < 0 || index >= static_cast<int>(value->value.fields.size())) return NUANCE_NO_MORE_ITEMS;
  *type = rcsim::TypeOf(value->value.fields[index].second);
  return rcsim::CopyOut(value->value.fields[index].first, buffer, buffer_len);
}

RCAPI_EXPORT(NLGetFeatureValue);
NuanceStatus NLGetFeatureValuePublicWrapper(const NLValue* value, const char* feature, NLValue* feature_value) {
  return CopyInto(Feature(value, feature), feature_value);
}

RCAPI_EXPORT(NLGetIntFeatureValue);
NuanceStatus NLGetIntFeatureValuePublicWrapper(const NLValue* value, const char* feature, int* int_value) {
  return Int(Feature(value, feature), int_value);
}

RCAPI_EXPORT(NLGetFloatFeatureValue);
NuanceStatus NLGetFloatFeatureValuePublicWrapper(const NLValue* value, const char* feature, double* float_value) {
  return Float(Feature(value, feature), float_value);
}

RCAPI_EXPORT(NLGetStringFeatureValue);
NuanceStatus NLGetStringFeatureValuePublicWrapper(const NLValue* value, const char* feature, char* buffer,
                                                  int buffer_len) {
  return String(Feature(value, feature), buffer, buffer_len);
}

RCAPI_EXPORT(NLGetValueType);
NuanceStatus NLGetValueTypePublicWrapper(const NLValue* value, int* type) {
  return Type(value && value->set ? &value->value : nullptr, type);
}

RCAPI_EXPORT(NLGetFeatureType);
NuanceStatus NLGetFeatureTypePublicWrapper(const NLValue* value, const char* feature, int* type) {
  return Type(Feature(value, feature), type);
}

// The text is filled along with the number: 42 is stored as number 42 and text "42".
RCAPI_EXPORT(NLSetValueToInt);
NuanceStatus NLSetValueToIntPublicWrapper(NLValue* value, int int_value) {
  Value v;
  v.kind = Value::Int;
  v.number = int_value;
  v.text = std::to_string(int_value);
  return SetTo(value, std::move(v));
}

RCAPI_EXPORT(NLSetValueToFloat);
NuanceStatus NLSetValueToFloatPublicWrapper(NLValue* value, double float_value) {
  Value v;
  v.kind = Value::Float;
  v.real = float_value;
  // to_string writes six decimals, so 2.5 gets the text "2.500000".
  v.text = std::to_string(float_value);
  return SetTo(value, std::move(v));
}

RCAPI_EXPORT(NLSetValueToString);
NuanceStatus NLSetValueToStringPublicWrapper(NLValue* value, const char* str) {
  // Checked before the assignment below, since assigning a null pointer to a std::string is
  // undefined.
  if (!str) return NUANCE_NULL_POINTER;
  Value v;
  v.text = str;
  return SetTo(value, std::move(v));
}

// Must come before NLAddFeatureValuePairToStructure, which refuses other kinds. Called again, it
// drops the features gathered so far.
RCAPI_EXPORT(NLSetValueToEmptyStructure);
NuanceStatus NLSetValueToEmptyStructurePublicWrapper(NLValue* value) {
  Value v;
  v.kind = Value::Struct;
  return SetTo(value, std::move(v));
}

RCAPI_EXPORT(NLSetValueToEmptyList);
NuanceStatus NLSetValueToEmptyListPublicWrapper(NLValue* value) {
  Value v;
  v.kind = Value::List;
  return SetTo(value, std::move(v));
}

RCAPI_EXPORT(NLAddFeatureValuePairToStructure);
NuanceStatus NLAddFeatureValuePairToStructurePublicWrapper(NLValue* value, const char* feature,
                                                           const NLValue* feature_value) {
  if (!value || !feature || !feature_value) return NUANCE_NULL_POINTER;
  if (value->value.kind != Value::Struct) return NUANCE_WRONG_TYPE;
  // Features are appended without looking for the name. Adding "city" twice keeps both: a walk by
  // index sees two, while Feature returns the first.
  value->value.fields.emplace_back(feature, feature_value->value);
  return NUANCE_OK;
}

RCAPI_EXPORT(NLAddItemToList);
NuanceStatus NLAddItemToListPublicWrapper(NLValue* value, const NLValue* item) {
  if (!value || !item) return NUANCE_NULL_POINTER;
  if (value->value.kind != Value::List) return NUANCE_WRONG_TYPE;
  value->value.items.push_back(item->value);
  return NUANCE_OK;
}

// Unlike NLGetStringFeatureValue this also serves numbers, which come out as their Text().
RCAPI_EXPORT(NLGetFeatureValueAsString);
NuanceStatus NLGetFeatureValueAsStringPublicWrapper(const NLValue* value, const char* feature, char* buffer,
                                                    int buffer_len) {
  return AsString(Feature(value, feature), buffer, buffer_len);
}
