/*
 * Finds the end and class of one token by looking at its first character and then reading on while
 * the characters fit. ScanToken keeps nothing between calls, so a caller walks a line by passing
 * each end as the next pos. Words go through the caller's lookups in WordClass, while the other
 * classes depend on the characters alone.
 */
#include "wbscanner/scan_token.h"

namespace wb {
namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f'; }
bool IsSpace(char16_t c) { return IsBlank(c) || c == u'\r' || c == u'\n'; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsWordChar(char16_t c) { return IsLetter(c) || IsDigit(c) || c == u'_'; }
bool IsLineEnd(char16_t c) { return c == u'\0' || c == u'\n' || c == u'\r'; }

struct ClassName {
  TokenClass c;
  const char* name;
};
constexpr ClassName kNames[] = {
    {TokenClass::Keyword, "Keyword"},         {TokenClass::Symbol, "Symbol"},
    {TokenClass::Integer, "Integer"},         {TokenClass::Indentifier, "Indentifier"},
    {TokenClass::DollarKeyword, "DollarKeyword"}, {TokenClass::Comment, "Comment"},
    {TokenClass::String, "String"},           {TokenClass::WhiteSpace, "WhiteSpace"},
    {TokenClass::Invalid, "Invalid"},         {TokenClass::Function, "Function"},
};

TokenClass WordClass(std::u16string_view word, const ScanWords& words) {
  // Keywords are asked for first, so a word in both tables is a keyword. A null lookup counts as
  // no match.
  if (words.isKeyword && words.isKeyword(word))
    return word.front() == u'$' ? TokenClass::DollarKeyword : TokenClass::Keyword;
  if (words.isBuiltinFunction && words.isBuiltinFunction(word)) return TokenClass::Function;
  return TokenClass::Indentifier;
}

}  // namespace

const char* TokenClassName(TokenClass c) {
  for (const ClassName& n : kNames)
    if (n.c == c) return n.name;
  // Reached for a number that is no listed class, such as 106.
  return "";
}

ScanResult ScanToken(std::u16string_view line, std::size_t pos, const ScanWords& words) {
  // A NUL inside the line ends every token as the line's end does.
  auto at = [&](std::size_t i) { return i < line.size() ? line[i] : u'\0'; };
  // Starting one past pos makes a token at least one character long, so a caller's loop moves on
  // even at an unknown character.
  std::size_t end = pos + 1;
  char16_t first = at(pos);
  TokenClass cls = TokenClass::Symbol;
  if (first == u'"') {
    while (!IsLineEnd(at(end)) && at(end) != u'"') ++end;
    // A backslash does not escape a quote. Without a closing quote the token stops before the line
    // end and is Invalid.
    cls = at(end) == u'"' ? TokenClass::String : TokenClass::Invalid;
    if (cls == TokenClass::String) ++end;
  } else if (first == u'#') {
    while (!IsLineEnd(at(end))) ++end;
    cls = TokenClass::Comment;
  } else if (first == u'*' || first == u'/' || first == u'<' || first == u'>') {
    if (at(end) == u'=') ++end;
  } else if (first == u'+' || first == u'-') {
    // Only = or the same sign joins, so +- gives two symbols.
    if (at(end) == u'=' || at(end) == first) ++end;
  } else if (IsSpace(first)) {
    while (IsSpace(at(end))) ++end;
    cls = TokenClass::WhiteSpace;
  } else if (IsDigit(first)) {
    while (IsDigit(at(end))) ++end;
    cls = TokenClass::Integer;
  } else if (IsLetter(first) || first == u'_' || first == u'$') {
    while (IsWordChar(at(end))) ++end;
    // A $ counts only as the first character: a$b gives a and $b.
    cls = WordClass(line.substr(pos, end - pos), words);
  }
  return {cls, pos, end};
}

}  // namespace wb
