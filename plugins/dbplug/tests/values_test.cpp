// The plug-in's text forms: variants to text (the one conversion scripts
// see), field arguments, numbers of script arguments, name and flag tables.
#include <gtest/gtest.h>

#include <cstdarg>
#include <functional>
#include <string>
#include <vector>

#include "name_tables.h"
#include "plugin_state.h"
#include "runtime_link.h"
#include "values.h"
#include "platform/text.h"

namespace {

// These tests feed tables of sample values to the plug-in's conversions and name lookups and
// compare type, result code and text. The Quiet fixture points the plug-in's log callback at
// Capture, so what a conversion logs lands in g_lines, where a test can read it. Date style and
// null text are process-wide settings in dbp::g_state, which the variant test sets anew for each
// row and the fixture puts back afterwards.
std::vector<std::u16string> g_lines;
void Capture(const char16_t* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  g_lines.push_back(plat::FormatWV(fmt, ap));
  va_end(ap);
}

// Capture stays bound after a test ends; only the captured lines are emptied before the next one.
struct Quiet : ::testing::Test {
  void SetUp() override {
    dbp::g_rt.pymlogW = Capture;
    g_lines.clear();
  }
  // Without this, the settings of the last row of a table would carry over into the next test.
  void TearDown() override {
    dbp::g_state.dateStyle = false;
    dbp::g_state.nullText.clear();
  }
};

// Builds a variant for which the table uses no factory function. The type is set first, so the
// callback only has to fill the matching union member, or nothing at all for VT_NULL.
com::Variant Of(VARTYPE vt, std::function<void(VARIANT&)> set) {
  com::Variant v;
  v.vt = vt;
  set(v);
  return v;
}

// The last row must stay the refused VT_UNKNOWN one, because the check after the loop reads the
// last captured log line.
TEST_F(Quiet, VariantsBecomeTextAsScriptsSeeThem) {
  struct Case {
    const char* what;
    // Currency is an integer scaled by 10000, so 125000 reads as 12.5000. Dates count days from
    // 1899-12-30, with the time of day as the fraction: 36526.5 is noon on 2000-01-01. In a
    // negative date only the whole part counts back: -1.25 is one day earlier, 1899-12-29, and a
    // quarter of a day forward, 06:00.
    com::Variant value;
    bool dateStyle;
    const char16_t* nullText;
    // 1 means converted; 16 means the variant's type is refused.
    int code;
    std::u16string text;
  } cases[] = {
      {"true", com::Variant::Bool(true), false, u"", 1, u"-1"},
      {"false", com::Variant::Bool(false), false, u"", 1, u"0"},
      {"a long", com::Variant::I4(-7), false, u"", 1, u"-7"},
      {"a short", com::Variant::I2(300), false, u"", 1, u"300"},
      {"a double keeps 15 digits", com::Variant::R8(1.0 / 3.0), false, u"", 1, u"0.333333333333333"},
      {"a double rounds at 15 digits", com::Variant::R8(123456789012345678.0), false, u"", 1, u"1.23456789012346E+17"},
      {"a short double", com::Variant::R8(0.1), false, u"", 1, u"0.1"},
      {"a whole double", com::Variant::R8(42.0), false, u"", 1, u"42"},
      {"currency has four decimals", com::Variant::Cy(125000), false, u"", 1, u"12.5000"},
      {"negative currency", com::Variant::Cy(-12345), false, u"", 1, u"-1.2345"},
      {"a date and time", com::Variant::Date(36526.5), false, u"", 1, u"1/1/2000 12:00:00 PM"},
      {"a date at midnight", com::Variant::Date(36526.0), false, u"", 1, u"1/1/2000"},
      {"the own date form", com::Variant::Date(36526.5), true, u"", 1, u"2000-01-01 12:00:00"},
      {"day 2.5 in the own form", com::Variant::Date(2.5), true, u"", 1, u"1900-01-01 12:00:00"},
      {"a date beyond range shows zeros", com::Variant::Date(3000000.0), true, u"", 1, u"0000-00-00 00:00:00"},
      {"half a second rounds up", com::Variant::Date(36526.0 + 59.6 / 86400.0), true, u"", 1, u"2000-01-01 00:01:00"},
      {"a negative date counts back", com::Variant::Date(-1.25), true, u"", 1, u"1899-12-29 06:00:00"},
      {"null is empty at start", Of(VT_NULL, [](VARIANT&) {}), false, u"", 1, u""},
      {"null takes the null text", Of(VT_NULL, [](VARIANT&) {}), false, u"<null>", 1, u"<null>"},
      {"empty", com::Variant(), false, u"", 1, u""},
      {"text", com::Variant::Str(u"a 'quoted' text"), false, u"", 1, u"a 'quoted' text"},
      {"eight-byte integers are refused", Of(VT_I8, [](VARIANT& v) { v.llVal = 5; }), false, u"", 16, u""},
      {"objects are refused", Of(VT_UNKNOWN, [](VARIANT& v) { v.punkVal = nullptr; }), false, u"", 16, u""},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both settings are written for each row, so no row depends on the one before it.
    dbp::g_state.dateStyle = c.dateStyle;
    dbp::g_state.nullText = c.nullText;
    std::u16string text;
    EXPECT_EQ(dbp::dbplugVariantToString(c.value, text), c.code);
    // For a refused type the content of text is left unchecked.
    if (c.code == 1) {
      EXPECT_EQ(text, c.text);
    }
  }
  // VT_UNKNOWN is type 13, which is the number the message has to name.
  ASSERT_FALSE(g_lines.empty());
  EXPECT_EQ(g_lines.back(), u"@E dbplugVariantToString : variant type 13 is not supported by dbplug");
}

// A text counts as an index only if the number prints back as the same text: "07" would come back
// as "7", so it stays a string, as a field name does.
TEST_F(Quiet, FieldArgumentsAreIndexesOnlyWhenTheyReadBackUnchanged) {
  struct Case {
    const char16_t* text;
    bool index;
  } cases[] = {{u"7", true}, {u"0", true}, {u"-1", true}, {u"07", false},
               {u"+1", false}, {u" 1", false}, {u"A", false}, {u"name", false}};
  for (const Case& c : cases) {
    com::Variant v;
    dbp::StringToIndexVariant(c.text, v);
    // The message narrows the text one character at a time, which is enough for the ASCII rows
    // here.
    EXPECT_EQ(v.vt, c.index ? VT_I4 : VT_BSTR) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
  }
}

// Leading blanks and a sign are accepted, reading stops at the first character that is no digit,
// and no digits at all give 0. A number that is too large stops at 2147483647, the top of a 32-bit
// long.
TEST_F(Quiet, NumbersOfArgumentsReadLikeTheCRunTime) {
  struct Case {
    const char16_t* text;
    long value;
  } cases[] = {{u"12", 12}, {u"  -3", -3}, {u"+4x", 4}, {u"x4", 0}, {u"", 0}, {u"99999999999", 2147483647}};
  for (const Case& c : cases) EXPECT_EQ(dbp::ArgInt(c.text), c.value);
}

// Code 25 is a text that does not fit the type: "forty" is no number, and 2023 has no 29 February
// while 2024 has one. Type 131, a numeric, stays a string.
TEST_F(Quiet, TextsOfValuesConvertToTheColumnsTypes) {
  struct Case {
    long adoType;
    const char16_t* text;
    VARTYPE vt;
    int code;
  } cases[] = {
      {3, u"42", VT_I4, 1},       {5, u"2.5", VT_R8, 1},      {11, u"true", VT_BOOL, 1},
      {135, u"2024-02-29 10:00:00", VT_DATE, 1},              {202, u"any text", VT_BSTR, 1},
      {131, u"12.345678901234567", VT_BSTR, 1},               {3, u"forty", VT_EMPTY, 25},
      {7, u"2023-02-29", VT_EMPTY, 25},
  };
  for (const Case& c : cases) {
    com::Variant v;
    EXPECT_EQ(dbp::StringToVariant(c.text, dbp::DataTypeToVarType(c.adoType), v), c.code) << c.adoType;
    // Only successful rows compare the type, so VT_EMPTY in the failing rows is a placeholder.
    if (c.code == 1) {
      EXPECT_EQ(v.vt, c.vt) << c.adoType;
    }
  }
}

// 0x3 is the bits 1 and 2, so two names are joined. Zero has a name of its own, an unnamed bit
// gives "<UNKNOWN>", and 0x1000 lists both names that share that value.
TEST_F(Quiet, FlagSetsJoinTheirNames) {
  struct Case {
    dbp::Flags table;
    long value;
    std::u16string text;
  } cases[] = {
      {dbp::Flags::RecordStatus, 0x3, u"adRecNew + adRecModified"},
      {dbp::Flags::RecordStatus, 0, u"adRecOK"},
      {dbp::Flags::RecordStatus, 0x20, u"<UNKNOWN>"},
      {dbp::Flags::IsolationLevel, 0x1000, u"adXactCursorStability + adXactReadCommitted"},
      {dbp::Flags::CursorOptions, 0x400, u"adAddNew"},
      {dbp::Flags::CommandType, 1, u"adCmdText"},
      {dbp::Flags::ObjectState, 0, u"adStateClosed"},
  };
  // "?" matches none of the expected texts, so a lookup without a result fails its row.
  for (const Case& c : cases) EXPECT_EQ(dbp::FlagsOf(c.table, c.value).value_or(u"?"), c.text);
  EXPECT_EQ(std::u16string(dbp::NameOf(dbp::Names::LockType, 3)), u"adLockOptimistic");
  EXPECT_EQ(std::u16string(dbp::NameOf(dbp::Names::Position, -3)), u"adPosEOF");
  EXPECT_EQ(std::u16string(dbp::NameOf(dbp::Names::Schema, 20)), u"adSchemaTables");
  EXPECT_EQ(std::u16string(dbp::NameOf(dbp::Names::DataType, 99)), u"<UNKNOWN>");
  EXPECT_EQ(std::u16string(dbp::AdoErrorName(static_cast<long>(0x800A0E7A))), u"adErrProviderNotFound");
  // 0x80004005 is the general COM failure E_FAIL and not an ADO error, so the lookup returns null
  // and not a placeholder text.
  EXPECT_EQ(dbp::AdoErrorName(static_cast<long>(0x80004005)), nullptr);
  // 15 is a gap in the variant type numbers, between VT_DECIMAL (14) and VT_I1 (16).
  EXPECT_EQ(std::u16string(dbp::VarTypeName(15)), u"INTERNAL ERROR: UNKNOWN VARENUM VALUE");
}

}  // namespace
