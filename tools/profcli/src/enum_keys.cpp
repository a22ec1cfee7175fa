/*
 * Links profile keys to the enumerations their integer values come from, and turns names of those
 * enumerations back into numbers. Typed name functions are wrapped to share one signature,
 * gathered in EnumKey constants, and assigned to keys by a table that FindEnumKey searches.
 * QuietEnumValue works apart from that table: it searches the layer's EnumVals list by prefix.
 */
#include "enum_keys.h"

#include <strings.h>

#include <cstring>

#include "velim/enum_names.h"

namespace {

// F is a template argument, so each instance is a plain function whose address fits
// EnumKey::toStr; only the argument's type changes.
template <typename E, const char* (*F)(E)>
const char* As(int32_t v) {
  return F(static_cast<E>(v));
}

const EnumKey kTech{"TECHTYPE_", As<TECHTYPE, TechTypeToStr>};
const EnumKey kRes{"RESTYPE_", As<RESTYPE, ResTypeToStr>};
const EnumKey kRegId{"REGID_", As<REGID, RegIdToStr>};
const EnumKey kRegType{"REGTYPE_", As<REGTYPE, RegTypeToStr>};
const EnumKey kListen{"LISTENTYPE_", As<LISTENTYPE, ListenTypeToStr>};
const EnumKey kListenBus{"LISTENBUSTYPE_", As<LISTENBUSTYPE, ListenBusTypeToStr>};
const EnumKey kCoding{"CODING_", As<CODING, CodingToStr>};
const EnumKey kTone{"TONETYPE_", As<TONETYPE, ToneTypeToStr>};
const EnumKey kSpVr{"SPVRRESULTTYPE_", As<SPVRRESULTTYPE, SpVrResultTypeToStr>};
// Without a prefix there is nothing to strip or search by, so users of an EnumKey must test prefix
// before using it.
const EnumKey kCCLib{nullptr, CCLibToStr};

struct KeyRow {
  REGID key;
  const EnumKey* values;
};

const KeyRow kKeys[] = {
    {REGID_TechType, &kTech},
    {REGID_FixedListenTechType, &kTech},
    {REGID_RestrictListenTrunkTechType, &kTech},
    {REGID_RestrictListenMediaTechType, &kTech},
    {REGID_RestrictListenFaxTechType, &kTech},
    {REGID_RestrictListenConfTechType, &kTech},
    {REGID_RestrictListenVrTechType, &kTech},
    {REGID_RestrictListenTtsTechType, &kTech},
    {REGID_CanListenToTrunkTechType, &kTech},
    {REGID_CanListenToMediaTechType, &kTech},
    {REGID_CanListenToFaxTechType, &kTech},
    {REGID_CanListenToConfTechType, &kTech},
    {REGID_CanListenToVrTechType, &kTech},
    {REGID_CanListenToTtsTechType, &kTech},
    {REGID_ProxyServerTechType, &kTech},
    {REGID_PersonalityTechType, &kTech},
    {REGID_ResType, &kRes},
    {REGID_AutoOpenParamRegId, &kRegId},
    {REGID_AutoOpenParamDataType, &kRegType},
    {REGID_ListenType, &kListen},
    {REGID_ListenBusType, &kListenBus},
    {REGID_AudioFormatCoding, &kCoding},
    {REGID_ToneType, &kTone},
    {REGID_PhilipsYesNoType, &kSpVr},
    {REGID_PhilipsDigitType, &kSpVr},
    {REGID_PhilipsDigitsType, &kSpVr},
    {REGID_PhilipsIntType, &kSpVr},
    {REGID_PhilipsDateType, &kSpVr},
    {REGID_PhilipsTimeType, &kSpVr},
    {REGID_PhilipsPhonenumType, &kSpVr},
    {REGID_PhilipsAlphaType, &kSpVr},
    {REGID_PhilipsAlphanumType, &kSpVr},
    {REGID_PhilipsMoneyType, &kSpVr},
    {REGID_PhilipsGrammarType, &kSpVr},
    {REGID_R4GcCCLibName, &kCCLib},
};

}  // namespace

// The result points into the constants above; callers must not free it.
const EnumKey* FindEnumKey(int32_t key) {
  for (const KeyRow& row : kKeys)
    if (row.key == key) return row.values;
  return nullptr;
}

// The prefix must not be null. It is dropped from the text if present, then a name must match both
// prefix and remainder: for prefix "CODING_", the texts "coding_x" and "X" both look for CODING_X.
// The value is left untouched when nothing matches.
bool QuietEnumValue(const char* text, const char* prefix, int32_t* value) {
  const size_t prefixLen = std::strlen(prefix);
  const bool prefixed = strncasecmp(text, prefix, prefixLen) == 0;
  const char* shortText = prefixed ? text + prefixLen : text;
  for (size_t i = 0; i < EnumValsCount; ++i) {
    const char* name = EnumVals[i].name;
    if (strncasecmp(name, prefix, prefixLen) == 0 && strcasecmp(name + prefixLen, shortText) == 0) {
      *value = EnumVals[i].value;
      return true;
    }
  }
  return false;
}
