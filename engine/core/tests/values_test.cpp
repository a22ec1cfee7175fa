// Texts as values: truth, integer reading and writing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/text.h"

// Only a text made up wholly of spaces and zeros, or an empty one, is false. The test is on
// characters, not on numeric value: "-0" is true because of its sign.
TEST(Values, TruthOfTexts) {
  struct Case {
    const char16_t* text;
    bool truth;
  } cases[] = {{u"", false},   {u"0", false},  {u" 0", false}, {u"000", false}, {u" 0 ", false},
               {u"00x", true}, {u"-0", true},  {u"1", true},   {u"a", true},    {u"0 0 1", true}};
  for (const Case& c : cases) EXPECT_EQ(str_nonzero(c.text), c.truth) << utf8(c.text);
}

// Reading skips leading spaces, takes a sign only directly before the digits ("- 3" gives 0), and
// stops at the first other character. Values out of range clamp to the nearest limit instead of
// wrapping.
TEST(Values, IntegerReading) {
  struct Case {
    const char16_t* text;
    std::int32_t value;
  } cases[] = {{u"", 0},           {u"abc", 0},          {u"  42", 42},
               {u"-17x", -17},     {u"+5", 5},           {u"- 3", 0},
               {u"12abc", 12},     {u"2147483647", 2147483647},
               {u"2147483648", 2147483647},              {u"-2147483648", INT32_MIN},
               {u"-99999999999", INT32_MIN},             {u"00012", 12}};
  for (const Case& c : cases) EXPECT_EQ(text_to_int(c.text), c.value) << utf8(c.text);
}

TEST(Values, IntegerWriting) {
  struct Case {
    std::int32_t value;
    const char16_t* text;
  } cases[] = {{0, u"0"},           {7, u"7"},           {-42, u"-42"},         {INT32_MAX, u"2147483647"},
               {INT32_MIN, u"-2147483648"}, {9, u"9"},         {10, u"10"},           {99, u"99"},
               {100, u"100"},       {-1000, u"-1000"},   {999999999, u"999999999"}, {1000000000, u"1000000000"},
               {-999999999, u"-999999999"}};
  for (const Case& c : cases) {
    // The longest result, "-2147483648", takes 11 characters and a terminator, so 16 leaves room.
    char16_t buf[16];
    int n = int_to_text(c.value, buf);
    // Building the string from buf alone relies on int_to_text writing the terminator.
    EXPECT_EQ(std::u16string(buf), c.text);
    EXPECT_EQ(static_cast<std::size_t>(n), u16len(c.text));
  }
}

// The digit count at every length's edges: each power of ten and two, and
// the numbers either side of it.
TEST(Values, DecimalDigits) {
  std::vector<std::uint32_t> edges = {0, UINT32_MAX};
  // p has 64 bits so that the step from 1000000000 to 10000000000 ends the loop; in 32 bits it
  // would wrap and the condition would always hold.
  for (std::uint64_t p = 1; p <= UINT32_MAX; p *= 10)
    edges.insert(edges.end(), {std::uint32_t(p - 1), std::uint32_t(p), std::uint32_t(p + 1)});
  for (int b = 0; b < 32; ++b) {
    std::uint32_t p = std::uint32_t(1) << b;
    edges.insert(edges.end(), {p - 1, p, p + 1});
  }
  for (std::uint32_t u : edges) EXPECT_EQ(decimal_digits(u), static_cast<int>(std::to_string(u).size())) << u;
}
