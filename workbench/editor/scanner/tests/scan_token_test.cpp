/*
 * Runs the scanner over whole lines with a small made-up word list and compares the tokens with
 * expected ones. Scan feeds each token's end back as the next position, as a colouring caller
 * would, so the cases also show that tokens follow each other without gaps. A last test pins class
 * names and a number that the colour settings depend on.
 */
#include <gtest/gtest.h>

#include <vector>

#include "wbscanner/scan_token.h"

namespace {

using wb::TokenClass;

// Holds $abc but not $ab, so the cases can show that a leading $ alone does not make a keyword.
bool Keyword(std::u16string_view w) { return w == u"if" || w == u"$abc" || w == u"endif"; }
bool Builtin(std::u16string_view w) { return w == u"length"; }
const wb::ScanWords kWords{Keyword, Builtin};

struct Tok {
  TokenClass cls;
  std::u16string text;
  // Lets the token vectors be compared as a whole with EXPECT_EQ.
  bool operator==(const Tok&) const = default;
};

std::vector<Tok> Scan(std::u16string_view line) {
  std::vector<Tok> out;
  // Stops at a NUL as well as at the end, because ScanToken must not be called there; a, NUL, b
  // gives just a.
  for (std::size_t pos = 0; pos < line.size() && line[pos] != u'\0';) {
    wb::ScanResult r = wb::ScanToken(line, pos, kWords);
    EXPECT_EQ(r.start, pos);
    EXPECT_GT(r.end, pos);
    out.push_back({r.tokenClass, std::u16string(line.substr(pos, r.end - pos))});
    pos = r.end;
  }
  return out;
}

TEST(ScanToken, SplitsLinesIntoClassedTokens) {
  using T = TokenClass;
  struct Case {
    std::u16string_view line;
    std::vector<Tok> tokens;
  };
  // Longest matches are checked along with near misses: --*=/> splits into --, *=, / and >, and
  // endif_2 is one identifier although it begins with a keyword.
  for (const Case& c : std::vector<Case>{
           {u"a<=b", {{T::Indentifier, u"a"}, {T::Symbol, u"<="}, {T::Indentifier, u"b"}}},
           {u"x+-1", {{T::Indentifier, u"x"}, {T::Symbol, u"+"}, {T::Symbol, u"-"}, {T::Integer, u"1"}}},
           {u"x++", {{T::Indentifier, u"x"}, {T::Symbol, u"++"}}},
           {u"x+=1", {{T::Indentifier, u"x"}, {T::Symbol, u"+="}, {T::Integer, u"1"}}},
           {u"--*=/>", {{T::Symbol, u"--"}, {T::Symbol, u"*="}, {T::Symbol, u"/"}, {T::Symbol, u">"}}},
           {u"12ab", {{T::Integer, u"12"}, {T::Indentifier, u"ab"}}},
           {u"\"abc", {{T::Invalid, u"\"abc"}}},
           {u"\"a\\\"b\"", {{T::String, u"\"a\\\""}, {T::Indentifier, u"b"}, {T::Invalid, u"\""}}},
           {u"if x # rest \"of\" line",
            {{T::Keyword, u"if"}, {T::WhiteSpace, u" "}, {T::Indentifier, u"x"}, {T::WhiteSpace, u" "},
             {T::Comment, u"# rest \"of\" line"}}},
           {u"$abc $ab length(", {{T::DollarKeyword, u"$abc"}, {T::WhiteSpace, u" "}, {T::Indentifier, u"$ab"},
                                  {T::WhiteSpace, u" "}, {T::Function, u"length"}, {T::Symbol, u"("}}},
           {u"$ a", {{T::Indentifier, u"$"}, {T::WhiteSpace, u" "}, {T::Indentifier, u"a"}}},
           {u"endif_2;", {{T::Indentifier, u"endif_2"}, {T::Symbol, u";"}}},
           {u"\"ab\r\n", {{T::Invalid, u"\"ab"}, {T::WhiteSpace, u"\r\n"}}},
           {std::u16string_view(u"a\0b", 3), {{T::Indentifier, u"a"}}},
       })
    EXPECT_EQ(Scan(c.line), c.tokens) << std::string(c.line.begin(), c.line.end());
}

TEST(ScanToken, ClassNamesOfTheColourSettings) {
  EXPECT_STREQ(wb::TokenClassName(TokenClass::Indentifier), "Indentifier");
  EXPECT_STREQ(wb::TokenClassName(TokenClass::DollarKeyword), "DollarKeyword");
  // The number is checked too, since settings refer to classes by it.
  EXPECT_EQ(static_cast<int>(TokenClass::Function), 114);
}

}  // namespace
