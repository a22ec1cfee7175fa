/*
 * Pins down VariantChangeType with a table of conversions and a few cases on aliasing and
 * references. Each row builds a source value, converts it to a target type and compares the
 * status; a successful result is converted once more to text, so a single string column can check
 * every type. The small builders supply values of types set by hand through the tag and its
 * matching union member.
 */
#include "com/dispatch.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using com::Variant;

// src is a function, so the value is built only when its row runs. flags go to both the conversion
// under test and the one that makes the text.
struct Case {
  const char* what;
  std::function<Variant()> src;
  VARTYPE vt;
  USHORT flags;
  HRESULT hr;
  std::u16string text;   // the result as BSTR (checked when hr is S_OK)
};

Variant Empty() { return Variant(); }
// Not the same as Empty: an empty value converts to 0 or to empty text, while null is refused with
// a type mismatch.
Variant Null() {
  Variant v;
  v.vt = VT_NULL;
  return v;
}
// The tag decides which union member is read, so vt and fltVal must be set as a pair.
Variant R4(float f) {
  Variant v;
  v.vt = VT_R4;
  v.fltVal = f;
  return v;
}
Variant Ui1(BYTE b) {
  Variant v;
  v.vt = VT_UI1;
  v.bVal = b;
  return v;
}
// A date counts days from 30 December 1899, with the time of day as the fraction: 2.0 is 1/1/1900,
// 0.25 is 6:00 AM and 36526.5 is noon on 1/1/2000.
Variant Date(double d) {
  Variant v;
  v.vt = VT_DATE;
  v.date = d;
  return v;
}

std::vector<Case> Cases() {
  using V = Variant;
  // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. Hex text is read
  // as a 32-bit pattern, so &HFFFFFFFF is -1. Currency is an integer scaled by 10,000: 125000
  // reads as 12.5000, and 25000 is 2.5, which rounds to 2. True is -1 as a number, and also as
  // text unless VARIANT_ALPHABOOL is set. Overflow rows sit just past a limit, such as 32768 for
  // VT_I2.
  return {
      // strings to numbers
      {"int text", [] { return V::Str(u" 42 "); }, VT_I4, 0, S_OK, u"42"},
      {"negative", [] { return V::Str(u"-7"); }, VT_I2, 0, S_OK, u"-7"},
      {"fraction rounds half to even", [] { return V::Str(u"2.5"); }, VT_I4, 0, S_OK, u"2"},
      {"fraction rounds up", [] { return V::Str(u"3.5"); }, VT_I4, 0, S_OK, u"4"},
      {"hex", [] { return V::Str(u"&H1F"); }, VT_I4, 0, S_OK, u"31"},
      {"hex all ones", [] { return V::Str(u"&HFFFFFFFF"); }, VT_I4, 0, S_OK, u"-1"},
      {"exponent", [] { return V::Str(u"1e3"); }, VT_I4, 0, S_OK, u"1000"},
      {"not a number", [] { return V::Str(u"12abc"); }, VT_I4, 0, DISP_E_TYPEMISMATCH, u""},
      {"empty text", [] { return V::Str(u""); }, VT_I4, 0, DISP_E_TYPEMISMATCH, u""},
      {"true is not a number", [] { return V::Str(u"True"); }, VT_I4, 0, DISP_E_TYPEMISMATCH, u""},
      {"I2 overflow", [] { return V::Str(u"40000"); }, VT_I2, 0, DISP_E_OVERFLOW, u""},
      {"I4 overflow", [] { return V::Str(u"2147483648"); }, VT_I4, 0, DISP_E_OVERFLOW, u""},
      {"I4 max", [] { return V::Str(u"2147483647"); }, VT_I4, 0, S_OK, u"2147483647"},
      {"UI1 negative", [] { return V::Str(u"-1"); }, VT_UI1, 0, DISP_E_OVERFLOW, u""},
      {"real text", [] { return V::Str(u"1.25"); }, VT_R8, 0, S_OK, u"1.25"},
      // strings to booleans
      {"true text", [] { return V::Str(u"true"); }, VT_BOOL, 0, S_OK, u"-1"},
      {"False text", [] { return V::Str(u"False"); }, VT_BOOL, VARIANT_ALPHABOOL, S_OK, u"False"},
      {"number as bool", [] { return V::Str(u"5"); }, VT_BOOL, VARIANT_ALPHABOOL, S_OK, u"True"},
      {"zero as bool", [] { return V::Str(u"0"); }, VT_BOOL, 0, S_OK, u"0"},
      {"word as bool", [] { return V::Str(u"maybe"); }, VT_BOOL, 0, DISP_E_TYPEMISMATCH, u""},
      // numbers between themselves
      {"I4 to I2", [] { return V::I4(-32768); }, VT_I2, 0, S_OK, u"-32768"},
      {"I4 to I2 overflow", [] { return V::I4(32768); }, VT_I2, 0, DISP_E_OVERFLOW, u""},
      {"R8 to I4 half even", [] { return V::R8(-2.5); }, VT_I4, 0, S_OK, u"-2"},
      {"R8 to I4 overflow", [] { return V::R8(3e10); }, VT_I4, 0, DISP_E_OVERFLOW, u""},
      {"bool to I4", [] { return V::Bool(true); }, VT_I4, 0, S_OK, u"-1"},
      {"I4 to bool", [] { return V::I4(2); }, VT_BOOL, 0, S_OK, u"-1"},
      {"UI1 to I2", [] { return Ui1(200); }, VT_I2, 0, S_OK, u"200"},
      {"R4 to R8", [] { return R4(0.5f); }, VT_R8, 0, S_OK, u"0.5"},
      {"R8 to R4 overflow", [] { return V::R8(1e300); }, VT_R4, 0, DISP_E_OVERFLOW, u""},
      // to text
      {"I4 text", [] { return V::I4(-123); }, VT_BSTR, 0, S_OK, u"-123"},
      {"R8 text", [] { return V::R8(0.1); }, VT_BSTR, 0, S_OK, u"0.1"},
      {"R8 big text", [] { return V::R8(1e20); }, VT_BSTR, 0, S_OK, u"1E+20"},
      {"R4 text", [] { return R4(1.1f); }, VT_BSTR, 0, S_OK, u"1.1"},
      {"bool text", [] { return V::Bool(true); }, VT_BSTR, 0, S_OK, u"-1"},
      {"bool alpha text", [] { return V::Bool(false); }, VT_BSTR, VARIANT_ALPHABOOL, S_OK, u"False"},
      {"date text", [] { return Date(36526.5); }, VT_BSTR, 0, S_OK, u"1/1/2000 12:00:00 PM"},
      {"date only", [] { return Date(2.0); }, VT_BSTR, 0, S_OK, u"1/1/1900"},
      {"time only", [] { return Date(0.25); }, VT_BSTR, 0, S_OK, u"6:00:00 AM"},
      // currency and dates
      {"currency text", [] { return V::Cy(125000); }, VT_BSTR, 0, S_OK, u"12.5000"},
      {"small negative currency", [] { return V::Cy(-5); }, VT_BSTR, 0, S_OK, u"-0.0005"},
      {"text to currency", [] { return V::Str(u"12.34"); }, VT_CY, 0, S_OK, u"12.3400"},
      {"currency to I4 rounds", [] { return V::Cy(25000); }, VT_I4, 0, S_OK, u"2"},
      {"ISO text to date", [] { return V::Str(u"2000-01-01 12:00:00"); }, VT_DATE, 0, S_OK, u"1/1/2000 12:00:00 PM"},
      {"written form reads back", [] { return V::Str(u"12/31/1999 11:59:59 PM"); }, VT_DATE, 0, S_OK,
       u"12/31/1999 11:59:59 PM"},
      {"ISO date alone", [] { return V::Str(u"1900-01-01"); }, VT_DATE, 0, S_OK, u"1/1/1900"},
      {"time alone", [] { return V::Str(u"6:00 AM"); }, VT_DATE, 0, S_OK, u"6:00:00 AM"},
      {"no such day", [] { return V::Str(u"2001-02-29"); }, VT_DATE, 0, DISP_E_TYPEMISMATCH, u""},
      {"words are no date", [] { return V::Str(u"tomorrow"); }, VT_DATE, 0, DISP_E_TYPEMISMATCH, u""},
      // empty, null, error
      {"empty to I4", Empty, VT_I4, 0, S_OK, u"0"},
      {"empty to text", Empty, VT_BSTR, 0, S_OK, u""},
      {"null to I4", Null, VT_I4, 0, DISP_E_TYPEMISMATCH, u""},
      {"null to text", Null, VT_BSTR, 0, DISP_E_TYPEMISMATCH, u""},
      {"error to I4", [] { return V::Missing(); }, VT_I4, 0, DISP_E_TYPEMISMATCH, u""},
      {"to a by-ref type", [] { return V::I4(1); }, VT_I4 | VT_BYREF, 0, DISP_E_BADVARTYPE, u""},
      {"to VT_VARIANT", [] { return V::I4(1); }, VT_VARIANT, 0, DISP_E_BADVARTYPE, u""},
  };
}

TEST(VariantChangeType, Table) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    Variant src = c.src();
    Variant out;
    HRESULT hr = VariantChangeType(&out, &src, c.flags, c.vt);
    // Comparing names instead of numbers makes a failure message readable.
    EXPECT_EQ(com::HResultName(hr), com::HResultName(c.hr));
    if (hr != S_OK) {
      // out was empty before the call, so this shows that a failed conversion wrote nothing to it.
      EXPECT_EQ(out.vt, VT_EMPTY);
      continue;
    }
    EXPECT_EQ(out.vt, c.vt);
    Variant text;
    // Passing the same flags matters for booleans: with VARIANT_ALPHABOOL the text is "False",
    // without it "0". The assertion is fatal because bstrVal means nothing unless this succeeds.
    ASSERT_EQ(VariantChangeType(&text, &out, c.flags, VT_BSTR), S_OK);
    EXPECT_EQ(com::BstrView(text.bstrVal), c.text);
  }
}

TEST(VariantChangeType, InPlaceAndByReference) {
  Variant v = Variant::Str(u"17");
  // Source and destination are the same variable, so the text must be read before the number
  // replaces it.
  ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I4), S_OK);
  EXPECT_EQ(v.vt, VT_I4);
  EXPECT_EQ(v.lVal, 17);

  Variant inner = Variant::Str(u"8");
  VARIANT ref;
  VariantInit(&ref);
  ref.vt = VT_VARIANT | VT_BYREF;
  // ref only points at inner, which must stay alive during the call. The conversion follows the
  // pointer and turns the text "8" into a VT_I2 of 8.
  ref.pvarVal = &inner;
  Variant out;
  ASSERT_EQ(VariantChangeType(&out, &ref, 0, VT_I2), S_OK);
  EXPECT_EQ(out.iVal, 8);

  // A failed conversion leaves the destination as it was.
  Variant keep = Variant::I4(5);
  // The destination already holds a number of the target type, so a stray write of 0 would show up
  // as a changed value.
  Variant bad = Variant::Str(u"x");
  EXPECT_EQ(VariantChangeType(&keep, &bad, 0, VT_I4), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(keep.lVal, 5);
}

}  // namespace
