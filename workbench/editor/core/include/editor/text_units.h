// Code-unit helpers shared by both builds of the editor: UTF-16 units
// (char16_t) and 8-bit units in the ANSI code page (char).
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace editor {

inline constexpr char16_t kLF = u'\n';
inline constexpr char16_t kCR = u'\r';
inline constexpr char16_t kTab = u'\t';
inline constexpr char16_t kBlank = u' ';
inline constexpr char16_t kFormFeed = 0x0C;

// A blank or a tab.
template <class Char>
bool IsBlankUnit(Char c) {
  return c == Char(kBlank) || c == Char(kTab);
}
template <class Char>
bool IsDigitUnit(Char c) {
  return c >= Char('0') && c <= Char('9');
}

// Letters and digits as the word tests see them (8-bit units through the
// ANSI code page).
bool IsAlnumUnit(char16_t c);
bool IsAlnumUnit(char c);
// Alphanumeric or "_".
template <class Char>
bool IsWordUnit(Char c) {
  return c == Char('_') || IsAlnumUnit(c);
}
// Lower case for comparisons without regard to case.
char16_t FoldUnit(char16_t c);
char FoldUnit(char c);

// The line break starting at text[i]: 0 when there is none, 2 for CR LF,
// 1 for a lone CR or LF.
template <class Char>
std::size_t BreakLength(std::basic_string_view<Char> text, std::size_t i) {
  if (text[i] == Char(kCR)) return i + 1 < text.size() && text[i + 1] == Char(kLF) ? 2 : 1;
  return text[i] == Char(kLF) ? 1 : 0;
}

// Walks a text piece by piece, each piece up to a line break (CR LF, CR or LF)
// or the text's end.
template <class Char>
class CLinePieces {
 public:
  explicit CLinePieces(std::basic_string_view<Char> text) : m_text(text) {}
  // The next piece; false at the end. 'broken' tells whether a break ended it.
  bool Next(std::basic_string_view<Char>& piece, bool& broken) {
    if (m_pos > m_text.size() || (m_pos == m_text.size() && m_ended)) return false;
    std::size_t i = m_pos;
    while (i < m_text.size() && m_text[i] != Char(kCR) && m_text[i] != Char(kLF)) ++i;
    piece = m_text.substr(m_pos, i - m_pos);
    broken = i < m_text.size();
    m_pos = broken ? i + BreakLength(m_text, i) : i;
    m_ended = !broken;
    return true;
  }

 private:
  std::basic_string_view<Char> m_text;
  std::size_t m_pos = 0;
  bool m_ended = false;
};

// Number of line breaks in a text.
template <class Char>
std::size_t CountBreaks(std::basic_string_view<Char> text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::size_t b = BreakLength(text, i);
    if (b) {
      ++n;
      i += b - 1;
    }
  }
  return n;
}

// A literal of either build: Lit<Char>(u"text") widens or narrows ASCII.
template <class Char>
std::basic_string<Char> Lit(std::u16string_view ascii) {
  return std::basic_string<Char>(ascii.begin(), ascii.end());
}

}  // namespace editor
