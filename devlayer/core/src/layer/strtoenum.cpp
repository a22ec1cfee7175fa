// StrOptTypeNameToEnum: a type's name, with or without its prefix, to its value.
#include <cstring>
#include <strings.h>
#include "velim/enum_names.h"
#include "velim/errors.h"

namespace {

bool FullNameToValue(const char* text, int* value) {
  for (size_t i = 0; i < EnumValsCount; ++i) {
    if (strcasecmp(EnumVals[i].name, text) == 0) {
      *value = EnumVals[i].value;
      return true;
    }
  }
  ERRSTORE();
  Err_(1, "'%s' is not a known type.", text);
  return false;
}

// Splits each table name at its first underscore: the text must equal the part after it, and the
// prefix must begin with the part before it, both in any case. A prefix that includes the
// underscore therefore matches too.
bool ShortNameToValue(const char* text, const char* prefix, int* value) {
  for (size_t i = 0; i < EnumValsCount; ++i) {
    const char* name = EnumVals[i].name;
    const char* us = strchr(name, '_');
    // A name without an underscore ends the search with an error, even if a later row would match.
    if (!us) {
      ERRSTORE();
      Err_(2, "Missing underscore in EnumVals[%d]=%s", static_cast<int>(i), name);
      return false;
    }
    const size_t typeLen = static_cast<size_t>(us - name);
    if (strcasecmp(us + 1, text) == 0 && strncasecmp(name, prefix, typeLen) == 0) {
      *value = EnumVals[i].value;
      return true;
    }
  }
  ERRSTORE();
  Err_(3, " '%s' is not a valid %s.", text, prefix);
  return false;
}

}  // namespace

// A text that starts with the prefix is looked up as a full name only, with no second try as a
// short one. On failure value is left unchanged.
bool StrOptTypeNameToEnum(const char* text, const char* prefix, int* value) {
  if (strncasecmp(text, prefix, strlen(prefix)) == 0) return FullNameToValue(text, value);
  return ShortNameToValue(text, prefix, value);
}
