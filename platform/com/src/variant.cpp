/*
 * Implements the base VARIANT operations, the factory functions of com::Variant and the table of
 * type names. Ownership rests on vt: a by-value string or interface belongs to the variant and is
 * freed or released by VariantClear, while a VT_BYREF one merely points at storage owned
 * elsewhere. Copies therefore go through CopyValue, which duplicates strings and adds references,
 * and VariantCopyInd first follows references through Dereference. A destination has to be
 * initialised before it is copied into, because copying clears it.
 */
#include "com/dispatch.h"

#include <cstring>
#include <string>

void VariantInit(VARIANT* v) {
  v->vt = VT_EMPTY;
  v->wReserved1 = v->wReserved2 = v->wReserved3 = 0;
  v->llVal = 0;
}

HRESULT VariantClear(VARIANT* v) {
  if (!v) return E_INVALIDARG;
  if (!(v->vt & VT_BYREF)) {
    switch (v->vt) {
      case VT_BSTR: SysFreeString(v->bstrVal); break;
      case VT_DISPATCH:
      case VT_UNKNOWN:
        if (v->punkVal) v->punkVal->Release();
        break;
      default: break;
    }
  }
  VariantInit(v);
  return S_OK;
}

namespace {

// Size in bytes of a by-value scalar, 0 for types without a fixed size.
std::size_t ScalarSize(VARTYPE vt) {
  switch (vt) {
    case VT_I1: case VT_UI1: return 1;
    case VT_I2: case VT_UI2: case VT_BOOL: return 2;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_R4: case VT_ERROR: return 4;
    case VT_R8: case VT_DATE: case VT_I8: case VT_UI8: case VT_CY: return 8;
    default: return 0;
  }
}

// Copies a by-value variant into dest (dest already cleared).
HRESULT CopyValue(VARIANT* dest, const VARIANT* src) {
  *dest = *src;
  switch (src->vt) {
    case VT_BSTR:
      if (src->bstrVal) {
        // The struct copy above shares the source's pointer, which would then be freed twice;
        // passing the length keeps embedded zero characters.
        dest->bstrVal = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
        if (!dest->bstrVal) {
          VariantInit(dest);
          return E_OUTOFMEMORY;
        }
      }
      break;
    case VT_DISPATCH:
    case VT_UNKNOWN:
      if (src->punkVal) src->punkVal->AddRef();
      break;
    default: break;
  }
  return S_OK;
}

// Builds the by-value form of a by-reference variant.
HRESULT Dereference(VARIANT* dest, const VARIANT* src) {
  VARTYPE base = src->vt & ~VT_BYREF;
  if (!src->byref) return E_INVALIDARG;
  if (base == VT_VARIANT) return VariantCopyInd(dest, src->pvarVal);
  // tmp borrows the pointer it reads and is never cleared; CopyValue makes the owned copy, and
  // clearing tmp would free the referenced value.
  VARIANT tmp;
  VariantInit(&tmp);
  tmp.vt = base;
  if (base == VT_BSTR || base == VT_DISPATCH || base == VT_UNKNOWN)
    std::memcpy(&tmp.llVal, src->byref, sizeof(void*));
  else if (std::size_t n = ScalarSize(base))
    std::memcpy(&tmp.llVal, src->byref, n);
  else
    return DISP_E_BADVARTYPE;
  return CopyValue(dest, &tmp);
}

}  // namespace

HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) {
  if (!dest || !src) return E_INVALIDARG;
  // Clearing dest first would destroy the value before it is copied.
  if (dest == src) return S_OK;
  VariantClear(dest);
  return CopyValue(dest, src);
}

HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* src) {
  if (!dest || !src) return E_INVALIDARG;
  if (!(src->vt & VT_BYREF)) return VariantCopy(dest, src);
  // The reference may lead into dest itself, so the value is built aside before dest is cleared;
  // on failure dest is untouched. The final assignment hands ownership over, hence tmp is not
  // cleared.
  VARIANT tmp;
  VariantInit(&tmp);
  HRESULT hr = Dereference(&tmp, src);
  if (FAILED(hr)) return hr;
  VariantClear(dest);
  *dest = tmp;
  return S_OK;
}

namespace com {

Variant::Variant(const Variant& o) : Variant() { VariantCopy(this, &o); }

Variant& Variant::operator=(const Variant& o) {
  VariantCopy(this, &o);
  return *this;
}

Variant Variant::I4(LONG v) {
  Variant r;
  r.vt = VT_I4;
  r.lVal = v;
  return r;
}

Variant Variant::I2(SHORT v) {
  Variant r;
  r.vt = VT_I2;
  r.iVal = v;
  return r;
}

Variant Variant::R8(DOUBLE v) {
  Variant r;
  r.vt = VT_R8;
  r.dblVal = v;
  return r;
}

// Takes the scaled integer as stored: 12345 stands for 1.2345.
Variant Variant::Cy(LONGLONG tenThousandths) {
  Variant r;
  r.vt = VT_CY;
  r.cyVal.int64 = tenThousandths;
  return r;
}

Variant Variant::Date(DATE v) {
  Variant r;
  r.vt = VT_DATE;
  r.date = v;
  return r;
}

Variant Variant::Bool(bool v) {
  Variant r;
  r.vt = VT_BOOL;
  r.boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
  return r;
}

Variant Variant::Str(std::u16string_view s) {
  Variant r;
  r.vt = VT_BSTR;
  r.bstrVal = BstrFromU16(s);
  return r;
}

Variant Variant::Utf8(std::string_view s) {
  Variant r;
  r.vt = VT_BSTR;
  r.bstrVal = BstrFromUtf8(s);
  return r;
}

Variant Variant::Error(SCODE code) {
  Variant r;
  r.vt = VT_ERROR;
  r.scode = code;
  return r;
}

Variant Variant::Dispatch(IDispatch* d) {
  Variant r;
  r.vt = VT_DISPATCH;
  r.pdispVal = d;
  // The variant holds a reference of its own, matching the Release in VariantClear; the caller
  // keeps the one it had.
  if (d) d->AddRef();
  return r;
}

// A failed conversion and an empty string both come back as empty text. The characters are copied
// out before t is cleared, since clearing frees the BSTR.
std::u16string Variant::Text() const {
  VARIANT t;
  VariantInit(&t);
  if (FAILED(VariantChangeType(&t, this, 0, VT_BSTR))) return {};
  std::u16string s(BstrView(t.bstrVal));
  VariantClear(&t);
  return s;
}

namespace {
struct VtName {
  VARTYPE vt;
  const char* name;
};
constexpr VtName kVtNames[] = {
    {VT_EMPTY, "VT_EMPTY"}, {VT_NULL, "VT_NULL"}, {VT_I2, "VT_I2"}, {VT_I4, "VT_I4"},
    {VT_R4, "VT_R4"}, {VT_R8, "VT_R8"}, {VT_CY, "VT_CY"}, {VT_DATE, "VT_DATE"},
    {VT_BSTR, "VT_BSTR"}, {VT_DISPATCH, "VT_DISPATCH"}, {VT_ERROR, "VT_ERROR"},
    {VT_BOOL, "VT_BOOL"}, {VT_VARIANT, "VT_VARIANT"}, {VT_UNKNOWN, "VT_UNKNOWN"},
    {VT_DECIMAL, "VT_DECIMAL"}, {VT_I1, "VT_I1"}, {VT_UI1, "VT_UI1"}, {VT_UI2, "VT_UI2"},
    {VT_UI4, "VT_UI4"}, {VT_I8, "VT_I8"}, {VT_UI8, "VT_UI8"}, {VT_INT, "VT_INT"},
    {VT_UINT, "VT_UINT"}, {VT_VOID, "VT_VOID"}, {VT_HRESULT, "VT_HRESULT"},
    {VT_PTR, "VT_PTR"}, {VT_SAFEARRAY, "VT_SAFEARRAY"}, {VT_CARRAY, "VT_CARRAY"},
    {VT_USERDEFINED, "VT_USERDEFINED"}, {VT_LPSTR, "VT_LPSTR"}, {VT_LPWSTR, "VT_LPWSTR"},
};
}  // namespace

// Codes outside the table keep their number, so base type 36 gives "VT_36"; flags are appended, as
// in "VT_I4|VT_BYREF".
std::string VarTypeName(VARTYPE vt) {
  std::string base = "VT_" + std::to_string(vt & VT_TYPEMASK);
  for (const VtName& n : kVtNames)
    if (n.vt == (vt & VT_TYPEMASK)) base = n.name;
  if (vt & VT_ARRAY) base += "|VT_ARRAY";
  if (vt & VT_BYREF) base += "|VT_BYREF";
  return base;
}

// Needs the exact table spelling without flag suffixes; out is left alone when nothing matches.
bool VarTypeFromName(std::string_view name, VARTYPE& out) {
  for (const VtName& n : kVtNames)
    if (name == n.name) {
      out = n.vt;
      return true;
    }
  return false;
}

}  // namespace com
