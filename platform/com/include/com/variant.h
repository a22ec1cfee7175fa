// Self-describing values passed through IDispatch. The type codes are the
// usual automation numbers: compiled programs store them.
#pragma once
#include "com/bstr.h"
#include "com/hresult.h"
#include "com/unknown.h"
#include <string>

using VARTYPE = std::uint16_t;
using VARIANT_BOOL = std::int16_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using FLOAT = float;
using DOUBLE = double;
using DATE = double;   // days since 30 December 1899, time as the fraction
// Currency: a 64-bit integer in ten-thousandths.
struct CY {
  LONGLONG int64;
};
using LCID = DWORD;
using CHAR = char;

constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

enum : VARTYPE {
  VT_EMPTY = 0, VT_NULL = 1, VT_I2 = 2, VT_I4 = 3, VT_R4 = 4, VT_R8 = 5, VT_CY = 6,
  VT_DATE = 7, VT_BSTR = 8, VT_DISPATCH = 9, VT_ERROR = 10, VT_BOOL = 11, VT_VARIANT = 12,
  VT_UNKNOWN = 13, VT_DECIMAL = 14, VT_I1 = 16, VT_UI1 = 17, VT_UI2 = 18, VT_UI4 = 19,
  VT_I8 = 20, VT_UI8 = 21, VT_INT = 22, VT_UINT = 23, VT_VOID = 24, VT_HRESULT = 25,
  VT_PTR = 26, VT_SAFEARRAY = 27, VT_CARRAY = 28, VT_USERDEFINED = 29, VT_LPSTR = 30,
  VT_LPWSTR = 31, VT_ARRAY = 0x2000, VT_BYREF = 0x4000, VT_TYPEMASK = 0x0FFF
};

// VariantChangeType flags.
constexpr USHORT VARIANT_NOVALUEPROP = 0x01;   // objects: do not read the value property
constexpr USHORT VARIANT_ALPHABOOL = 0x02;     // booleans as "True"/"False", not "-1"/"0"
constexpr USHORT VARIANT_LOCALBOOL = 0x10;     // same as VARIANT_ALPHABOOL here

struct IDispatch;

struct VARIANT {
  VARTYPE vt;
  WORD wReserved1, wReserved2, wReserved3;
  union {
    LONGLONG llVal;
    ULONGLONG ullVal;
    LONG lVal;
    ULONG ulVal;
    INT intVal;
    UINT uintVal;
    BYTE bVal;
    CHAR cVal;
    SHORT iVal;
    USHORT uiVal;
    FLOAT fltVal;
    DOUBLE dblVal;
    VARIANT_BOOL boolVal;
    SCODE scode;
    DATE date;
    CY cyVal;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    VARIANT* pvarVal;
    LONG* plVal;
    SHORT* piVal;
    BSTR* pbstrVal;
    VARIANT_BOOL* pboolVal;
    DOUBLE* pdblVal;
    void* byref;
  };
};
using VARIANTARG = VARIANT;

void VariantInit(VARIANT* v);
// Frees what the variant owns (BSTR, interface reference) and empties it.
HRESULT VariantClear(VARIANT* v);
HRESULT VariantCopy(VARIANT* dest, const VARIANT* src);
// As VariantCopy, following a by-reference source to its value.
HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* src);
// Converts src to type vt into dest (dest may be src). Between the empty,
// integer, real, boolean, date and string types; objects through their value
// property. Failures: DISP_E_TYPEMISMATCH, DISP_E_OVERFLOW, DISP_E_BADVARTYPE.
// Reals round to integers half-to-even; strings are read and written in the
// invariant (English) form ("&H1F" hex accepted; "True"/"False" only as
// booleans). Dates become text as "M/D/YYYY h:mm:ss AM" (the date alone at
// midnight, the time alone on day 0); text becomes a date in that form or as
// "YYYY-MM-DD[ hh:mm[:ss]]" (anything else: DISP_E_TYPEMISMATCH). Currency
// becomes text with four decimals ("12.5000"); doubles with 15 significant
// digits, singles with 7.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT flags, VARTYPE vt);
HRESULT VariantChangeTypeEx(VARIANT* dest, const VARIANT* src, LCID lcid, USHORT flags,
                            VARTYPE vt);

namespace com {
// Owns one VARIANT; cleared on destruction.
class Variant : public VARIANT {
 public:
  Variant() { VariantInit(this); }
  Variant(const Variant& o);
  Variant& operator=(const Variant& o);
  ~Variant() { VariantClear(this); }

  static Variant I4(LONG v);
  static Variant I2(SHORT v);
  static Variant R8(DOUBLE v);
  static Variant Cy(LONGLONG tenThousandths);
  static Variant Date(DATE v);
  static Variant Bool(bool v);
  static Variant Str(std::u16string_view s);
  static Variant Utf8(std::string_view s);
  static Variant Error(SCODE code);
  static Variant Missing() { return Error(DISP_E_PARAMNOTFOUND); }
  static Variant Dispatch(IDispatch* d);   // takes a new reference

  // The value as text (VT_BSTR conversion); empty when it cannot convert.
  std::u16string Text() const;
};

// Name of a type code ("VT_I4", "VT_BSTR|VT_BYREF").
std::string VarTypeName(VARTYPE vt);
// Inverse of VarTypeName for the base names; false when unknown.
bool VarTypeFromName(std::string_view name, VARTYPE& out);
}  // namespace com
