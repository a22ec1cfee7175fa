// Optional arguments: a missing one takes the member's default, one of
// another type is converted, one that does not convert is CSE_OPTTYPE.
#include "comobject/object_framework.h"

namespace {

bool Missing(const VARIANT& v) { return v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND; }

}  // namespace

bool CObjectFramework::CheckOptionalIntArg(const VARIANT& v, long def, long* out) {
  if (Missing(v)) {
    *out = def;
    return true;
  }
  com::Variant converted;
  if (FAILED(VariantChangeType(&converted, &v, 0, VT_I4))) {
    errors_.Set(Cse::OptType, "The value passed into an optional integer argument is not a integer.");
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
  com::Variant converted;
  if (FAILED(VariantChangeType(&converted, &v, 0, VT_BOOL))) {
    errors_.Set(Cse::OptType, "The value passed into an optional boolean argument is not a boolean.");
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
  com::Variant converted;
  if (FAILED(VariantChangeType(&converted, &v, 0, VT_BSTR))) {
    errors_.Set(Cse::OptType, "The value passed into an optional string argument is not a string.");
    return false;
  }
  *out = std::u16string(com::BstrView(converted.bstrVal));
  return true;
}
