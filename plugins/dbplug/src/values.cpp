/*
 * Converts between script texts and variants. Reading a number goes through ArgInt, which never
 * fails but clamps, and IsDecimalOf then tells whether the text was exactly that number; other
 * texts go to VariantChangeType or stay strings. Dates are split into fields by arithmetic here.
 */
#include "values.h"

#include <cmath>
#include <cstdio>

#include "plugin_state.h"
#include "platform/text.h"
#include "reports.h"

namespace dbp {

namespace {

// Civil date of a day number counted from 1 January 1970.
void CivilFromDays(long long z, int& y, int& m, int& d) {
  // Moves day 0 to 1 March of year 0, so a leap day falls at the end of a counted year. Day 0
  // becomes 719468: era 4, year 369 of it, day 306, which gives 1 January 1970.
  z += 719468;
  // An era is 400 years, 146097 days; the subtraction makes the division round down for negative
  // days too.
  long long era = (z >= 0 ? z : z - 146096) / 146097;
  unsigned doe = static_cast<unsigned>(z - era * 146097);
  unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(static_cast<long long>(yoe) + era * 400 + (m <= 2));
}

// Whether a text is a number's own decimal form (no sign but '-', no leading
// zeros or blanks).
bool IsDecimalOf(long n, const std::u16string& text) {
  char16_t digits[24];
  std::size_t at = sizeof digits / sizeof digits[0];
  // Negated as unsigned, since the smallest long has no positive counterpart.
  unsigned long long m = n < 0 ? 0ull - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
  do {
    digits[--at] = static_cast<char16_t>(u'0' + m % 10);
    m /= 10;
  } while (m);
  if (n < 0) digits[--at] = u'-';
  return std::u16string_view(digits + at, sizeof digits / sizeof digits[0] - at) == text;
}

}  // namespace

DateFields VariantDateToFields(double date) {
  DateFields f;
  // A date outside these bounds comes back with all fields 0.
  if (date > 2958465.0 || date < -657434.0) return f;
  double half = 0.5 / 86400.0;
  // Half a second away from zero makes the truncation below round to the nearest second. The day
  // part carries the sign and the fraction counts forward: -1.25 is 29 December 1899, 06:00.
  double r = date >= 0 ? date + half : date - half;
  double days = std::trunc(r);
  CivilFromDays(static_cast<long long>(days) - 25569, f.year, f.month, f.day);
  long secs = static_cast<long>(std::fabs(r - days) * 86400.0);
  f.hour = static_cast<int>(secs / 3600);
  f.minute = static_cast<int>(secs / 60 % 60);
  f.second = static_cast<int>(secs % 60);
  return f;
}

int dbplugVariantToString(const VARIANT& v, std::u16string& out) {
  VARTYPE vt = v.vt;
  if (vt == VT_NULL) {
    out = g_state.NullText();
    return kOk;
  }
  if (vt == VT_DATE && g_state.dateStyle) {
    DateFields f = VariantDateToFields(v.date);
    out = plat::FormatW(u"%04d-%02d-%02d %02d:%02d:%02d", f.year, f.month, f.day, f.hour, f.minute, f.second);
    return kOk;
  }
  // The last test also refuses arrays and by-reference values, whose flag bits lie far above 23.
  if (vt == 9 || vt == 12 || vt == 13 || vt == 15 || vt == 20 || vt == 21 || vt > 23)
    return ReportPlainError(kUnsupported, u"dbplugVariantToString", u"variant type %d is not supported by dbplug",
                            static_cast<int>(vt));
  if (vt == VT_BSTR) {
    out = com::BstrView(v.bstrVal);
    return kOk;
  }
  com::Variant s;
  if (FAILED(VariantChangeType(&s, &v, 0, VT_BSTR)))
    return ReportPlainError(kNoMemory, u"dbplugVariantToString", u"VariantToString error, memory allocation failed");
  out = com::BstrView(s.bstrVal);
  return kOk;
}

int StringToVariant(const std::u16string& text, VARTYPE vt, VARIANT& out) {
  // A whole number in its own decimal form needs no conversion.
  long n = 0;
  // ArgInt clamps, so "99999999999" reads as 2147483647, fails the comparison and takes the
  // conversion below, as "007" does.
  if (vt == VT_I4 && IsDecimalOf(n = ArgInt(text), text)) {
    VariantClear(&out);
    out.vt = VT_I4;
    out.lVal = n;
    return kOk;
  }
  com::Variant s = com::Variant::Str(text);
  if (!s.bstrVal) return ReportPlainError(kNoMemory, u"StringToVariant", u"memory allocation failed (SysAllocString)");
  // The old value goes before the conversion, so a failed conversion does not leave it in place; a
  // failed allocation above does.
  VariantClear(&out);
  HRESULT hr = VariantChangeType(&out, &s, 0, vt);
  if (FAILED(hr)) return ReportPlainComError(hr, u"VariantChangeType", u"error in StringToVariant");
  return kOk;
}

long ArgInt(const std::u16string& text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\n')) ++i;
  bool neg = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) neg = text[i++] == u'-';
  long long v = 0;
  while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
    v = v * 10 + (text[i++] - u'0');
    // Clamping at each digit keeps long texts from overflowing. The bound is one above the largest
    // positive value so that "-2147483648" survives; a positive result is lowered below.
    if (v > 2147483648LL) v = 2147483648LL;
  }
  v = neg ? -v : v;
  if (v > 2147483647LL) v = 2147483647LL;
  return static_cast<long>(v);
}

std::u16string Decimal(long long v) { return plat::Utf8ToU16(std::to_string(v)); }

void StringToIndexVariant(const std::u16string& text, com::Variant& out) {
  // A number beyond 32 bits is clamped, no longer matches its text and so becomes a name.
  long n = ArgInt(text);
  if (IsDecimalOf(n, text)) out = com::Variant::I4(n);
  else out = com::Variant::Str(text);
}

VARTYPE DataTypeToVarType(long t) {
  switch (t) {
    case 0: return VT_EMPTY;
    case 2: case 3: case 4: case 5: case 6: return static_cast<VARTYPE>(t);
    case 7: case 135: return VT_DATE;
    case 9: case 10: case 11: case 13: case 14: case 17: return static_cast<VARTYPE>(t);
    default: return VT_BSTR;
  }
}

}  // namespace dbp
