// Optional arguments: a missing one takes the member's default, one of
// another type is converted, one that does not convert is CSE_OPTTYPE.
#include "comobject/object_framework.h"

#include "platform/text.h"

namespace {

constexpr char kNotInteger[] = "The value passed into an optional integer argument is not a integer.";
constexpr char kNotBoolean[] = "The value passed into an optional boolean argument is not a boolean.";
constexpr char kNotString[] = "The value passed into an optional string argument is not a string.";

// Automation passes an omitted optional argument as an error variant with this code. An empty
// variant is not missing and goes on to conversion.
bool Missing(const VARIANT& v) { return v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND; }

}  // namespace

// The string "12" is accepted and gives 12. On failure *out keeps its old value, and the error
// stays pending until the member ends.
bool CObjectFramework::CheckOptionalIntArg(const VARIANT& v, long def, long* out) {
  if (Missing(v)) {
    *out = def;
    return true;
  }
  com::Variant converted;
  if (FAILED(VariantChangeType(&converted, &v, 0, VT_I4))) {
    errors_.Set(Cse::OptType, kNotInteger);
    return false;
  }
  *out = converted.lVal;
  return true;
}

bool CObjectFramework::CheckOptionalBoolArg(const VARIANT& v, bool def, bool* out) {
  if (Missing(v)) {
    *out = def;
    return true;
  }
  // A true boolVal is -1, so it is compared with 0 instead of being copied.
  com::Variant converted;
  if (FAILED(VariantChangeType(&converted, &v, 0, VT_BOOL))) {
    errors_.Set(Cse::OptType, kNotBoolean);
    return false;
  }
  *out = converted.boolVal != 0;
  return true;
}

bool CObjectFramework::CheckOptionalStringArg(const VARIANT& v, const std::u16string& def, std::u16string* out) {
  if (Missing(v)) {
    *out = def;
    return true;
  }
  // Holds the converted BSTR until the function returns, so the text has to be copied out.
  com::Variant converted;
  if (FAILED(VariantChangeType(&converted, &v, 0, VT_BSTR))) {
    errors_.Set(Cse::OptType, kNotString);
    return false;
  }
  *out = std::u16string(com::BstrView(converted.bstrVal));
  return true;
}

// Raises the same type error for a caller that knows just the declared type, going through Member
// as a normal call does. Types other than VT_BOOL and VT_BSTR get the integer text.
HRESULT CObjectFramework::OptionalArgTypeError(const char16_t* member, VARTYPE declared) {
  const char* text = declared == VT_BOOL ? kNotBoolean : declared == VT_BSTR ? kNotString : kNotInteger;
  const std::string name = plat::U16ToUtf8(member);
  return Member(name.c_str(), MemberKind::Method, [&] { errors_.Set(Cse::OptType, "%s", text); });
}
