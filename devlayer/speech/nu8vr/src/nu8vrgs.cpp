// CNu8VR's parameters by identifier: grammar names, the text result and its
// format, and any engine parameter by name.
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <string>

#include "nu8vr.h"
#include "nu8vrresult.h"
#include "nu8vrspeechchan.h"
#include "velim/enum_names.h"
#include "velim/errors.h"

#define GSSTORE() ErrStore("Nu8VrGS", __LINE__)

namespace {

// One less than kParamSize, leaving room for the terminator.
constexpr int kMaxParam = 4095;

// Relies on the grammar identifiers being consecutive, as SetGrammar's row number does.
bool IsGrammar(REGID id) { return id >= REGID_NuanceYesNoGrammar && id <= REGID_NuanceMoneyGrammar; }

// "name=value" split as the engine setters read it; the value ends at its
// first white space.
bool SplitSetting(const char* text, std::string* name, std::string* value) {
  // Splits at the first equals sign, so the name cannot contain one but the value can: "a.B=x=1 y"
  // gives "a.B" and "x=1".
  const char* eq = std::strchr(text, '=');
  // Text without an equals sign, or with nothing before it, is refused.
  if (!eq || eq == text) return false;
  *name = std::string(text, eq);
  char word[CNu8VR::kParamSize] = {};
  // The width leaves one byte of word for the terminator. An empty or all-blank value yields no
  // word and is refused.
  if (std::sscanf(eq + 1, "%4095s", word) != 1) return false;
  *value = word;
  return true;
}

}  // namespace

bool CNu8VR::SetGrammar(int kind, const char* value) {
  // Up to 127 characters fit. The error number is the row plus one, so the ten grammars report 1
  // to 10.
  if (std::strlen(value) >= kGrammarSize) return GSSTORE(), Err(kind + 1, "String too long");
  std::strcpy(grammar[kind], value);
  return true;
}

// Checks the identifier and the index count before touching anything. Engine settings go straight
// to the speech channel, whereas grammar names, the parameter name and the result format are kept
// in the device for later commands.
bool CNu8VR::DoSetStr(REGID id, const int*, int count, const char* value) {
  const bool known = IsGrammar(id) || (id >= REGID_NuanceSetBoolParam && id <= REGID_NuanceParam) ||
                     id == REGID_NuanceSetTextResultFormat;
  if (!known) return GSSTORE(), Err(248, "'Device RegId not supported' %s", RegIdToStr(id));
  if (count != 0) return GSSTORE(), Err(238, "'Device RegId not supported' Bad nr. input params (%d)", count);
  if (!ClearAbortFunction()) return false;
  // Null counts as empty: it clears a stored name or format, while the engine settings refuse it
  // as unparsable.
  if (!value) value = "";
  const int length = static_cast<int>(std::strlen(value));
  std::string name, text;
  bool ok = true;
  switch (id) {
    case REGID_NuanceSetBoolParam: {
      if (length > kMaxParam) return GSSTORE(), Err(11, "Parameter too long");
      if (!SplitSetting(value, &name, &text)) return GSSTORE(), Err(17, "Could not parse parameter string");
      // Any letter case is accepted, but only the two words: "x=True" sets 1, "x=FALSE" sets 0 and
      // "x=1" is error 18. The engine takes the boolean as an integer.
      const bool yes = strcasecmp(text.c_str(), "true") == 0;
      if (!yes && strcasecmp(text.c_str(), "false") != 0)
        return GSSTORE(), Err(18, "Invalid value found in parameter string");
      ok = speechChan->SetIntParameter(name.c_str(), yes ? 1 : 0);
      break;
    }
    case REGID_NuanceSetFloatParam: {
      if (length > kMaxParam) return GSSTORE(), Err(12, "Parameter too long");
      float number = 0;
      // The value passes through text first, so both a missing part and a value that does not
      // begin with a number give error 19.
      if (!SplitSetting(value, &name, &text) || std::sscanf(text.c_str(), "%f", &number) != 1)
        return GSSTORE(), Err(19, "Could not parse parameter string");
      ok = speechChan->SetFloatParameter(name.c_str(), number);
      break;
    }
    case REGID_NuanceSetIntParam: {
      // A name part beyond the limit cannot be parsed either.
      int number = 0;
      if (!SplitSetting(value, &name, &text) || static_cast<int>(name.size()) > kMaxParam ||
          std::sscanf(text.c_str(), "%d", &number) != 1)
        return GSSTORE(), Err(20, "Could not parse parameter string");
      ok = speechChan->SetIntParameter(name.c_str(), number);
      break;
    }
    case REGID_NuanceSetStringParam:
      if (length > kMaxParam) return GSSTORE(), Err(13, "Parameter too long");
      if (!SplitSetting(value, &name, &text)) return GSSTORE(), Err(21, "Could not parse parameter string");
      // The value has ended at its first white space, so a string containing blanks cannot be set
      // this way.
      ok = speechChan->SetStringParameter(name.c_str(), text.c_str());
      break;
    case REGID_NuanceParam:
      if (length >= kParamSize) return GSSTORE(), Err(15, "Parameter too long");
      // Only stores the name; whether the engine knows it shows when a value is read.
      std::strcpy(paramName, value);
      break;
    case REGID_NuanceSetTextResultFormat:
      if (length > kMaxParam) return GSSTORE(), Err(14, "Parameter too long");
      // Checked before it is stored, so a refused format leaves the former one in force. An empty
      // one skips the check and returns to the plain text result.
      if (*value && !speechChan->CheckTextResultFormat(value)) return false;
      std::strcpy(textResultFormat, value);
      break;
    default:
      // The offset from the first grammar identifier is the row, 0 for yes/no and 9 for money.
      ok = SetGrammar(id - REGID_NuanceYesNoGrammar, value);
      break;
  }
  // Completion is signalled only after success; a refused setting returns false without it.
  return ok && OnOperationComplete(true);
}

bool CNu8VR::GetTextResult(char* buffer, int size, int* length) {
  CNu8VrResultFilter* filter = speechChan->GetResultFilter();
  if (!filter) return false;
  // Reads the handler directly, past the filter, so the word limits of the recognition do not
  // apply to this text.
  CNu8VrResultHandler& handler = filter->Handler();
  return *textResultFormat ? handler.FormatTextResult(textResultFormat, buffer, size, length)
                           : handler.GetTextResult(buffer, size, length);
}

// The text result needs a finished recognition's filter; the two parameter reads need the name
// stored through REGID_NuanceParam.
bool CNu8VR::DoGetStr(REGID id, const int*, int count, char* buffer, int size, int* length) {
  if (id != REGID_NuanceGetFloatParam && id != REGID_NuanceGetStringParam && id != REGID_NuanceGetTextResult)
    return GSSTORE(), Err(249, "'Device RegId not supported' %s", RegIdToStr(id));
  if (count != 0) return GSSTORE(), Err(239, "'Device RegId not supported' Bad nr. input params (%d)", count);
  if (!ClearAbortFunction()) return false;
  bool ok = true;
  if (id == REGID_NuanceGetFloatParam) {
    float value = 0;
    ok = speechChan->GetFloatParameter(paramName, &value);
    // The longest float has 39 digits before the point; with sign, point, six decimals and
    // terminator that makes 48 bytes.
    char text[64];
    const int n = std::snprintf(text, sizeof text, "%f", value);
    *length = n + 1;
    // A size of 0 only asks for the length. The value 0.5 becomes "0.500000", so length is 9 with
    // the terminator; a buffer of 8 gives error 16, with the length already set.
    if (ok && size > 0) {
      if (size < n + 1)
        return GSSTORE(), Err(16, "Parameter value is too long to be copied into result string");
      std::memcpy(buffer, text, n + 1);
    }
  } else if (id == REGID_NuanceGetStringParam) {
    ok = speechChan->GetStringParameter(paramName, buffer, size, length);
  } else {
    ok = GetTextResult(buffer, size, length);
  }
  return ok && OnOperationComplete(true);
}

bool CNu8VR::DoGetInt(REGID id, const int*, int count, int* value) {
  if (id != REGID_NuanceGetIntParam) return GSSTORE(), Err(245, "'Device RegId not supported' %s", RegIdToStr(id));
  if (count != 0) return GSSTORE(), Err(244, "'Device RegId not supported' Bad nr. input params (%d)", count);
  if (!ClearAbortFunction()) return false;
  // Completes the operation only if the engine returned a value.
  return speechChan->GetIntParameter(paramName, value) && OnOperationComplete(true);
}

// The engine has no boolean read: the integer parameter, true when not 0.
bool CNu8VR::DoGetBool(REGID id, const int*, int count, bool* value) {
  if (id != REGID_NuanceGetBoolParam) return GSSTORE(), Err(251, "'Device RegId not supported' %s", RegIdToStr(id));
  if (count != 0) return GSSTORE(), Err(241, "'Device RegId not supported' Bad nr. input params (%d)", count);
  if (!ClearAbortFunction()) return false;
  // Starts from the caller's value, so a read that leaves number untouched hands that value back.
  int number = *value ? 1 : 0;
  if (!speechChan->GetIntParameter(paramName, &number)) return false;
  *value = number != 0;
  return OnOperationComplete(true);
}

// The macros are this source's own; others in its compiler run define theirs.
#undef GSSTORE
