// VariantChangeType: every conversion goes through a number (integer or real)
// or a text, then into the target type.
#include "com/dispatch.h"

#include "platform/text.h"

#include <cctype>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

// One of two forms: i holds the value when real is false, d when it is true. The integer form
// keeps 64-bit values exact, which a double cannot do beyond 2^53.
struct Number {
  bool real = false;
  std::int64_t i = 0;
  double d = 0;
  double AsDouble() const { return real ? d : static_cast<double>(i); }
};

bool IsNumeric(VARTYPE vt) {
  switch (vt) {
    case VT_I1: case VT_I2: case VT_I4: case VT_I8: case VT_INT:
    case VT_UI1: case VT_UI2: case VT_UI4: case VT_UI8: case VT_UINT:
    case VT_R4: case VT_R8: case VT_DATE: case VT_BOOL: case VT_CY:
      return true;
    default:
      return false;
  }
}

Number NumberOf(const VARIANT& v) {
  Number n;
  switch (v.vt) {
    case VT_I1: n.i = v.cVal; break;
    case VT_I2: n.i = v.iVal; break;
    case VT_I4: n.i = v.lVal; break;
    case VT_INT: n.i = v.intVal; break;
    case VT_I8: n.i = v.llVal; break;
    case VT_UI1: n.i = v.bVal; break;
    case VT_UI2: n.i = v.uiVal; break;
    case VT_UI4: n.i = v.ulVal; break;
    case VT_UINT: n.i = v.uintVal; break;
    case VT_UI8:
      // Values above the int64 range do not fit i, so they continue as a double and may lose their
      // low digits.
      if (v.ullVal > static_cast<ULONGLONG>(std::numeric_limits<std::int64_t>::max())) {
        n.real = true;
        n.d = static_cast<double>(v.ullVal);
      } else {
        n.i = static_cast<std::int64_t>(v.ullVal);
      }
      break;
    case VT_BOOL: n.i = v.boolVal ? -1 : 0; break;
    case VT_R4: n.real = true; n.d = v.fltVal; break;
    case VT_R8: n.real = true; n.d = v.dblVal; break;
    case VT_DATE: n.real = true; n.d = v.date; break;
    case VT_CY: n.real = true; n.d = static_cast<double>(v.cyVal.int64) / 10000.0; break;
    default: break;
  }
  return n;
}

std::u16string_view Trim(std::u16string_view s) {
  while (!s.empty() && (s.front() == u' ' || s.front() == u'\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == u' ' || s.back() == u'\t')) s.remove_suffix(1);
  return s;
}

// "&H1F" and "&O17" integers, otherwise a decimal number with an optional
// fraction and exponent.
HRESULT ParseNumber(std::u16string_view text, Number& out) {
  std::u16string_view s = Trim(text);
  if (s.empty()) return DISP_E_TYPEMISMATCH;
  std::string a;
  for (char16_t c : s) {
    if (c > 0x7F) return DISP_E_TYPEMISMATCH;
    a += static_cast<char>(c);
  }
  // More than two characters are required, so "&H" alone falls through to the character filter
  // below and is refused. "&H1F" gives 31 and "&O17" gives 15.
  if (a.size() > 2 && a[0] == '&' && (a[1] == 'H' || a[1] == 'h' || a[1] == 'O' || a[1] == 'o')) {
    int base = (a[1] == 'H' || a[1] == 'h') ? 16 : 8;
    char* end = nullptr;
    errno = 0;
    unsigned long long v = std::strtoull(a.c_str() + 2, &end, base);
    // strtoull accepts a sign of its own, so one after the prefix has to be refused here.
    if (*end || a[2] == '-' || a[2] == '+') return DISP_E_TYPEMISMATCH;
    if (errno == ERANGE || v > 0xFFFFFFFFull) return DISP_E_OVERFLOW;
    // Hex constants are 32-bit patterns: &HFFFFFFFF is -1.
    out.i = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    return S_OK;
  }
  // strtod also reads "inf", "nan" and "0x10"; this filter refuses them first. Malformed mixtures
  // such as "1e" or "--1" are left for the end check.
  for (char c : a)
    if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.' && c != '+' && c != '-' &&
        c != 'e' && c != 'E')
      return DISP_E_TYPEMISMATCH;
  char* end = nullptr;
  double d = std::strtod(a.c_str(), &end);
  if (*end) return DISP_E_TYPEMISMATCH;
  if (std::isinf(d)) return DISP_E_OVERFLOW;
  out.real = true;
  out.d = d;
  return S_OK;
}

// Words give -1 or 0; other text must parse as a number, so "2" ends as true through the non-zero
// test in NumberToVariant and "yes" is a mismatch.
HRESULT ParseBool(std::u16string_view text, Number& out) {
  std::u16string_view s = Trim(text);
  if (plat::U16ICompare(s, u"true") == 0 || plat::U16ICompare(s, u"#TRUE#") == 0) {
    out.i = -1;
    return S_OK;
  }
  if (plat::U16ICompare(s, u"false") == 0 || plat::U16ICompare(s, u"#FALSE#") == 0) {
    out.i = 0;
    return S_OK;
  }
  return ParseNumber(s, out);
}

// Integer value of n within [lo, hi]; reals round half to even.
HRESULT ToInteger(const Number& n, std::int64_t lo, std::int64_t hi, std::int64_t& out) {
  if (n.real) {
    // nearbyint in the default rounding mode sends 2.5 to 2 and 3.5 to 4. Rounding comes before
    // the range test, so 127.4 fits a VT_I1 while 127.5 rounds to 128 and overflows.
    double r = std::nearbyint(n.d);
    constexpr double kTwo63 = 9223372036854775808.0;
    // Converting INT64_MAX to double yields 2^63, so comparing with hi alone would let 2^63 pass
    // into a cast whose result is undefined.
    if (std::isnan(r) || r >= kTwo63 || r < -kTwo63 || r < static_cast<double>(lo) || r > static_cast<double>(hi))
      return DISP_E_OVERFLOW;
    out = static_cast<std::int64_t>(r);
    return S_OK;
  }
  if (n.i < lo || n.i > hi) return DISP_E_OVERFLOW;
  out = n.i;
  return S_OK;
}

// Sets vt before it knows whether the value fits, so on failure out is half filled and Convert
// resets it. The scalars written own nothing, so no release is needed.
HRESULT NumberToVariant(const Number& n, VARTYPE vt, VARIANT& out) {
  std::int64_t i = 0;
  HRESULT hr = S_OK;
  out.vt = vt;
  switch (vt) {
    case VT_I1: hr = ToInteger(n, -128, 127, i); out.cVal = static_cast<CHAR>(i); break;
    case VT_UI1: hr = ToInteger(n, 0, 255, i); out.bVal = static_cast<BYTE>(i); break;
    case VT_I2: hr = ToInteger(n, -32768, 32767, i); out.iVal = static_cast<SHORT>(i); break;
    case VT_UI2: hr = ToInteger(n, 0, 65535, i); out.uiVal = static_cast<USHORT>(i); break;
    case VT_I4:
    case VT_INT:
      hr = ToInteger(n, INT32_MIN, INT32_MAX, i);
      out.lVal = static_cast<LONG>(i);
      break;
    case VT_UI4:
    case VT_UINT:
      hr = ToInteger(n, 0, UINT32_MAX, i);
      out.ulVal = static_cast<ULONG>(i);
      break;
    case VT_I8: hr = ToInteger(n, INT64_MIN, INT64_MAX, i); out.llVal = i; break;
    case VT_UI8: hr = ToInteger(n, 0, INT64_MAX, i); out.ullVal = static_cast<ULONGLONG>(i); break;
    case VT_BOOL: out.boolVal = n.AsDouble() != 0 ? VARIANT_TRUE : VARIANT_FALSE; break;
    case VT_R4: {
      double d = n.AsDouble();
      if (std::fabs(d) > FLT_MAX) hr = DISP_E_OVERFLOW;
      out.fltVal = static_cast<float>(d);
      break;
    }
    case VT_R8: out.dblVal = n.AsDouble(); break;
    case VT_DATE: out.date = n.AsDouble(); break;
    case VT_CY: {
      // Integers are scaled without a double, keeping each digit; the bound is tested before the
      // multiplication, which could otherwise overflow.
      if (!n.real) {
        if (n.i > INT64_MAX / 10000 || n.i < INT64_MIN / 10000) return DISP_E_OVERFLOW;
        out.cyVal.int64 = n.i * 10000;
        break;
      }
      double r = std::nearbyint(n.d * 10000.0);
      if (std::isnan(r) || std::fabs(r) >= 9223372036854775807.0) return DISP_E_OVERFLOW;
      out.cyVal.int64 = static_cast<LONGLONG>(r);
      break;
    }
    default: return DISP_E_BADVARTYPE;
  }
  return hr;
}

std::string FormatReal(double d, int digits) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*G", digits, d);
  return buf;
}

// Civil date of a day number counted from 1 January 1970.
void CivilFromDays(std::int64_t z, int& y, unsigned& m, unsigned& d) {
  z += 719468;
  std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  unsigned doe = static_cast<unsigned>(z - era * 146097);
  unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// "M/D/YYYY", "h:mm:ss AM" or both, as the English locale shows dates.
std::string FormatDate(DATE date) {
  double days = std::floor(date);
  long secs = std::lround((date - days) * 86400.0);
  // Rounding can reach a full day: 0.999999 gives 86400 seconds, which must carry into the next
  // day instead of printing hour 24.
  if (secs >= 86400) {
    days += 1;
    secs -= 86400;
  }
  // Negative dates count the time backwards from midnight of their day.
  if (date < 0 && secs) {
    // For -1.25, floor gives -2 and 64800 seconds; this turns them into day -1 and 21600 seconds,
    // 6:00:00 AM.
    days += 1;
    secs = 86400 - secs;
  }
  std::string out;
  if (days != 0) {
    int y;
    unsigned m, d;
    CivilFromDays(static_cast<std::int64_t>(days) - 25569, y, m, d);
    out = std::to_string(m) + "/" + std::to_string(d) + "/" + std::to_string(y);
  }
  // A date at midnight shows no time, but day 0 shows no date, so its time is printed even when
  // zero: 0.0 becomes "12:00:00 AM".
  if (secs || days == 0) {
    char buf[32];
    long h = secs / 3600;
    std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld %s", h % 12 == 0 ? 12 : h % 12,
                  secs / 60 % 60, secs % 60, h < 12 ? "AM" : "PM");
    if (!out.empty()) out += ' ';
    out += buf;
  }
  return out;
}

// Ten-thousandths as a decimal with four places.
std::string CurrencyText(LONGLONG v) {
  // Negating in unsigned arithmetic also works for the lowest int64, whose positive value the
  // signed type cannot hold. -12345 prints as "-1.2345".
  unsigned long long mag = v < 0 ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%s%llu.%04llu", v < 0 ? "-" : "", mag / 10000, mag % 10000);
  return buf;
}

// Day number from 1 January 1970 of a civil date.
std::int64_t DaysFromCivil(int y, unsigned m, unsigned d) {
  y -= m <= 2;
  std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  unsigned yoe = static_cast<unsigned>(y - era * 400);
  unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Moves i past the digits taken and stops at maxDigits, leaving a further digit for the caller's
// next test to refuse. Callers ask for at most 4, so out cannot overflow.
bool ReadUnsigned(const std::string& s, std::size_t& i, unsigned& out, std::size_t maxDigits) {
  std::size_t start = i;
  out = 0;
  while (i < s.size() && i - start < maxDigits && std::isdigit(static_cast<unsigned char>(s[i])))
    out = out * 10 + static_cast<unsigned>(s[i++] - '0');
  return i > start;
}

// "h:mm[:ss][ AM|PM]" from position i to the end; seconds of the day.
bool ParseTime(const std::string& s, std::size_t i, long& secs) {
  unsigned h = 0, mi = 0, se = 0;
  if (!ReadUnsigned(s, i, h, 2) || i >= s.size() || s[i++] != ':' || !ReadUnsigned(s, i, mi, 2)) return false;
  if (i < s.size() && s[i] == ':' && !ReadUnsigned(s, ++i, se, 2)) return false;
  while (i < s.size() && s[i] == ' ') ++i;
  std::string rest = s.substr(i);
  if (rest == "AM" || rest == "am" || rest == "PM" || rest == "pm") {
    if (h < 1 || h > 12) return false;
    // The remainder turns 12 into 0, so 12 AM is hour 0 and 12 PM is hour 12; 1 PM becomes 13.
    h = h % 12 + ((rest[0] == 'P' || rest[0] == 'p') ? 12 : 0);
  } else if (!rest.empty()) {
    return false;
  }
  if (h > 23 || mi > 59 || se > 59) return false;
  secs = static_cast<long>(h * 3600 + mi * 60 + se);
  return true;
}

// The date forms this layer writes and reads: "M/D/YYYY", "YYYY-MM-DD", each
// with an optional time, or a time alone.
HRESULT ParseDate(std::u16string_view text, DATE& out) {
  std::string s = plat::U16ToUtf8(Trim(text));
  std::size_t i = 0;
  unsigned a = 0, b = 0, c = 0;
  long secs = 0;
  std::int64_t days = 0;
  bool hasDate = false;
  // Up to four digits are read before the separator shows what they are: without a dash or slash
  // the text is taken as a time, which ParseTime reads again from the start.
  if (ReadUnsigned(s, i, a, 4) && i < s.size() && (s[i] == '-' || s[i] == '/')) {
    char sep = s[i++];
    if (!ReadUnsigned(s, i, b, 2) || i >= s.size() || s[i++] != sep || !ReadUnsigned(s, i, c, 4))
      return DISP_E_TYPEMISMATCH;
    int y = static_cast<int>(sep == '-' ? a : c);
    unsigned m = sep == '-' ? b : a, d = sep == '-' ? c : b;
    if (m < 1 || m > 12 || d < 1 || d > 31) return DISP_E_TYPEMISMATCH;
    int yy = y;
    unsigned mm = m, dd = d;
    days = DaysFromCivil(y, m, d);
    // The trip back exposes days the month lacks: 31 February 2023 returns as 3 March.
    CivilFromDays(days, yy, mm, dd);
    if (yy != y || mm != m || dd != d) return DISP_E_TYPEMISMATCH;   // 31 February
    hasDate = true;
    if (i < s.size() && (s[i] == ' ' || s[i] == 'T')) {
      ++i;
      if (!ParseTime(s, i, secs)) return DISP_E_TYPEMISMATCH;
    } else if (i != s.size()) {
      return DISP_E_TYPEMISMATCH;
    }
  } else if (!ParseTime(s, 0, secs)) {
    return DISP_E_TYPEMISMATCH;
  }
  double serial = hasDate ? static_cast<double>(days + 25569) : 0.0;
  double frac = secs / 86400.0;
  // Before day 0 the time is subtracted, the mirror of FormatDate: 6:00 on 29 December 1899, day
  // -1, is stored as -1.25.
  out = serial < 0 ? serial - frac : serial + frac;
  return S_OK;
}

std::string NumberText(const VARIANT& v, USHORT flags) {
  switch (v.vt) {
    case VT_CY: return CurrencyText(v.cyVal.int64);
    case VT_R4: return FormatReal(v.fltVal, 7);
    case VT_R8: return FormatReal(v.dblVal, 15);
    case VT_DATE: return FormatDate(v.date);
    case VT_BOOL:
      if (flags & (VARIANT_ALPHABOOL | VARIANT_LOCALBOOL)) return v.boolVal ? "True" : "False";
      return v.boolVal ? "-1" : "0";
    case VT_UI8: return std::to_string(v.ullVal);
    default: return std::to_string(NumberOf(v).i);
  }
}

HRESULT ValueProperty(IDispatch* d, VARIANT& out) {
  if (!d) return DISP_E_TYPEMISMATCH;
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  HRESULT hr = d->Invoke(DISPID_VALUE, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &out, nullptr,
                         nullptr);
  return FAILED(hr) ? DISP_E_TYPEMISMATCH : S_OK;
}

HRESULT ToInterface(const VARIANT& src, VARTYPE vt, VARIANT& out) {
  if (src.vt != VT_DISPATCH && src.vt != VT_UNKNOWN) return DISP_E_TYPEMISMATCH;
  out.vt = vt;
  out.punkVal = nullptr;
  if (!src.punkVal) return S_OK;
  if (vt == VT_UNKNOWN || src.vt == VT_DISPATCH) {
    out.punkVal = src.punkVal;
    out.punkVal->AddRef();
    return S_OK;
  }
  // A plain IUnknown has to be asked for IDispatch; QueryInterface already returns a counted
  // reference, so no AddRef follows.
  void* p = nullptr;
  if (FAILED(src.punkVal->QueryInterface(IID_IDispatch, &p))) return DISP_E_TYPEMISMATCH;
  out.pdispVal = static_cast<IDispatch*>(p);
  return S_OK;
}

// src is by value; out is empty on entry and owns the result on success.
HRESULT Convert(const VARIANT& src, USHORT flags, VARTYPE vt, VARIANT& out) {
  if (vt == src.vt) return VariantCopy(&out, &src);
  if (vt == VT_EMPTY) return S_OK;
  if (vt == VT_DISPATCH || vt == VT_UNKNOWN) return ToInterface(src, vt, out);
  if (src.vt == VT_DISPATCH) {
    if (flags & VARIANT_NOVALUEPROP) return DISP_E_TYPEMISMATCH;
    VARIANT value;
    VariantInit(&value);
    HRESULT hr = ValueProperty(src.pdispVal, value);
    // An object whose default value is another object is refused, so the recursion goes one level
    // deep.
    if (SUCCEEDED(hr)) hr = value.vt == VT_DISPATCH ? DISP_E_TYPEMISMATCH
                                                   : Convert(value, flags, vt, out);
    VariantClear(&value);
    return hr;
  }
  // Reached after the equal-type copy, so VT_NULL to VT_NULL and VT_ERROR to VT_ERROR still
  // succeed.
  if (vt == VT_NULL || src.vt == VT_NULL || src.vt == VT_ERROR || vt == VT_ERROR ||
      src.vt == VT_UNKNOWN)
    return DISP_E_TYPEMISMATCH;
  if (vt == VT_BSTR) {
    if (src.vt == VT_EMPTY) {
      out.vt = VT_BSTR;
      out.bstrVal = SysAllocStringLen(nullptr, 0);
      return out.bstrVal ? S_OK : E_OUTOFMEMORY;
    }
    if (!IsNumeric(src.vt)) return DISP_E_BADVARTYPE;
    out.vt = VT_BSTR;
    out.bstrVal = com::BstrFromUtf8(NumberText(src, flags));
    return out.bstrVal ? S_OK : E_OUTOFMEMORY;
  }
  if (!IsNumeric(vt)) return DISP_E_BADVARTYPE;
  // Stays at integer zero for a VT_EMPTY source, which thus becomes 0, false or day 0 of the
  // target type.
  Number n;
  if (src.vt == VT_BSTR) {
    if (vt == VT_DATE) {
      out.vt = VT_DATE;
      HRESULT hr = ParseDate(com::BstrView(src.bstrVal), out.date);
      if (FAILED(hr)) VariantInit(&out);
      return hr;
    }
    HRESULT hr = vt == VT_BOOL ? ParseBool(com::BstrView(src.bstrVal), n)
                               : ParseNumber(com::BstrView(src.bstrVal), n);
    if (FAILED(hr)) return hr;
  } else if (src.vt != VT_EMPTY) {
    if (!IsNumeric(src.vt)) return DISP_E_BADVARTYPE;
    n = NumberOf(src);
  }
  HRESULT hr = NumberToVariant(n, vt, out);
  if (FAILED(hr)) VariantInit(&out);
  return hr;
}

}  // namespace

HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT flags, VARTYPE vt) {
  if (!dest || !src) return E_INVALIDARG;
  if (vt & (VT_BYREF | VT_ARRAY)) return DISP_E_BADVARTYPE;
  // Works on a private by-value copy and a separate result, so dest may be the same variant as src
  // and keeps its old value on failure.
  VARIANT value;
  VariantInit(&value);
  HRESULT hr = VariantCopyInd(&value, src);
  if (FAILED(hr)) return hr;
  VARIANT out;
  VariantInit(&out);
  hr = Convert(value, flags, vt, out);
  VariantClear(&value);
  if (FAILED(hr)) return hr;
  VariantClear(dest);
  *dest = out;
  return S_OK;
}

// The locale is ignored: dates and booleans use the same English forms for any LCID.
HRESULT VariantChangeTypeEx(VARIANT* dest, const VARIANT* src, LCID, USHORT flags, VARTYPE vt) {
  return VariantChangeType(dest, src, flags, vt);
}
