// The default lexer's line handling and its C-like tokeniser.
#include "editor/source_lex.h"

#include <algorithm>

#include "editor/source_doc.h"
#include "editor/text_units.h"

namespace editor {

namespace {

// The lexer's part of a stored line state: bits 8 to 15 belong to the
// line's owner, and the stored word has 16 bits.
constexpr int kLexBits = 0x00FF;
constexpr int kOwnerBits = 0xFF00;

// Digits are excluded so that a word cannot start with one; NextPlainToken sends those to
// NumberToken.
template <class Char>
bool IsLetterUnit(Char c) {
  return c == Char('_') || (IsAlnumUnit(c) && !IsDigitUnit(c));
}

}  // namespace

// The states of the lines above are brought up to date first: that may lex
// them with this very lexer.
template <class Char>
void CSourceLex<Char>::BeginLine(CSourceDoc<Char>* doc, int line, int mode) {
  // Has to come before the mode and line pointers are set, since lexing the lines above with this
  // object would overwrite them.
  if (!(mode & kModeNoPickUp)) doc->EnsureLineStates(line);
  m_nMode = mode;
  BeginLineCore(doc, line);
}

template <class Char>
void CSourceLex<Char>::BeginLineCore(CSourceDoc<Char>* doc, int line) {
  m_pDoc = doc;
  m_nLine = line;
  m_pLineStart = m_pPos = doc->GetLine(line);
  m_pLineEnd = m_pLineStart + doc->GetLineLength(line);
  m_nState = 0;
  m_nTagLexer = -1;
  if ((m_nMode & kModeNoPickUp) || line == 0) return;
  m_nState = doc->GetLineState(line - 1, Variant()) & kLexBits;
  if (!(m_nOptions & kLexHtml) || !(m_nState & kStBlock)) return;
  // A stored block number with no sub-lexer behind it is dropped here, before it can be used as an
  // index into the list.
  if (CurrentBlock() >= int(m_subLexers.size())) {
    m_nState &= ~(kStBlock | kStBlockMask);
    return;
  }
  m_subLexers[std::size_t(CurrentBlock())].lexer->BeginLine(doc, line, kModeSecond);
}

// Gives the token's class, with its column and length taken from the start and scan pointers: a
// token from 4 to 9 has start 4 and length 5. The class offset is added to this lexer's own tokens
// but not to kTokEnd, which callers can therefore compare directly.
template <class Char>
int CSourceLex<Char>::NextToken(int& start, int& len) {
  m_bOwnToken = true;
  const int cls = (m_nOptions & kLexHtml) ? NextHtmlToken() : NextPlainToken();
  start = int(m_pTokStart - m_pLineStart);
  len = m_nTokenLen = int(m_pPos - m_pTokStart);
  return cls != kTokEnd && m_bOwnToken ? cls + m_nClassOffset : cls;
}

// Stores the state the next line starts from and returns whether it, or the sub-lexer's, changed,
// which means the lines below may need lexing again. Needs a BeginLine first, as the document
// pointer is dropped at the end.
template <class Char>
bool CSourceLex<Char>::EndLine() {
  bool changed = false;
  if ((m_nOptions & kLexHtml) && (m_nState & kStBlock)) {
    changed = m_subLexers[std::size_t(CurrentBlock())].lexer->EndLine();
  } else if (m_nOptions & kLexContinuation) {
    const Char* last = m_pLineEnd;
    while (last > m_pLineStart && IsBlankUnit(last[-1])) --last;
    // A string or directive goes on to the next line only if the last non-blank unit is a
    // backslash. An open block comment is not touched here and carries over regardless.
    if (last == m_pLineStart || last[-1] != Char('\\')) m_nState &= ~(kStString | kStDirective);
  } else if (!(m_nOptions & kLexHtml)) {
    m_nState &= ~(kStString | kStDirective);
  }
  m_nState &= ~kStLineComment;
  const int stored = m_pDoc->GetLineState(m_nLine, Variant());
  if ((stored & kLexBits) != (m_nState & kLexBits)) {
    // The owner's high byte is kept: a stored 0x1203 with a new lexer state of 0x04 becomes
    // 0x1204.
    m_pDoc->SetLineState(m_nLine, Variant(), (stored & kOwnerBits) | (m_nState & kLexBits));
    changed = true;
  }
  m_pDoc = nullptr;
  return changed;
}

// The marker's address serves merely as a non-null answer; NextPlainToken tests the result for
// null.
template <class Char>
const void* CSourceLex<Char>::LookupWord(const Char* text, int len, int) {
  static const int marker = 0;
  return IsKeyword(text, len) ? &marker : nullptr;
}

// Knows no keywords, so with this version LookupWord gives null and words come out as identifiers.
template <class Char>
bool CSourceLex<Char>::IsKeyword(const Char*, int) {
  return false;
}

// Columns outside the line are brought to its start or end, which keeps the scan pointer within
// the buffer.
template <class Char>
void CSourceLex<Char>::SetPos(int col) {
  m_pPos = std::min(m_pLineStart + std::max(col, 0), m_pLineEnd);
}

template <class Char>
int CSourceLex<Char>::GetPos() const {
  return int(m_pPos - m_pLineStart);
}

// An empty text does not match, so a lexer with no comment marks set finds no comments. The length
// test keeps the comparison from running past the line's end.
template <class Char>
bool CSourceLex<Char>::At(const Char* p, const String& text) const {
  return !text.empty() && std::size_t(m_pLineEnd - p) >= text.size() && std::equal(text.begin(), text.end(), p);
}

template <class Char>
bool CSourceLex<Char>::AtNoCase(const Char* p, const String& text) const {
  if (text.empty() || std::size_t(m_pLineEnd - p) < text.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (FoldUnit(p[i]) != FoldUnit(text[i])) return false;
  return true;
}

// Moving the scan position is what fixes the token's length, which NextToken reads from it.
template <class Char>
int CSourceLex<Char>::Token(const Char* end, int cls) {
  m_pPos = end;
  return cls;
}

// The token at the scan position: a run of blanks first, then the text that
// continues a comment, string, line comment or directive, then whatever
// starts here.
template <class Char>
int CSourceLex<Char>::NextPlainToken() {
  // The order of the tests below matters: a state left open by earlier text is continued before a
  // new construct may start.
  const Char* p = m_pTokStart = m_pPos;
  if (p >= m_pLineEnd) return kTokEnd;
  if (m_nOptions & kLexNoTokens) return Token(m_pLineEnd, kTokBlank);
  if (IsBlankUnit(*p)) {
    while (p < m_pLineEnd && IsBlankUnit(*p)) ++p;
    return Token(p, kTokBlank);
  }
  if (m_nState & kStComment) return CommentToken(p);
  // A string inside a directive is left to DirectiveToken, so that it keeps the directive's class.
  if ((m_nState & kStString) && !(m_nState & kStDirective)) return StringToken(p);
  if (m_nState & kStLineComment) return LineCommentToken(p);
  const bool quotedDirective = (m_nState & (kStDirective | kStString)) == (kStDirective | kStString);
  if (!quotedDirective && At(p, m_strBlockStart)) {
    m_nState |= kStComment;
    return CommentToken(p + m_strBlockStart.size());
  }
  if (!quotedDirective && At(p, m_strLineComment)) {
    m_nState |= kStLineComment;
    return LineCommentToken(p + m_strLineComment.size());
  }
  if (m_nState & kStDirective) return DirectiveToken(p);
  // A quote unit of 0 turns strings off.
  if (m_chQuote && *p == m_chQuote) {
    m_nState |= kStString;
    // Starts past the opening quote, which StringToken would otherwise take for the closing one.
    return StringToken(p + 1);
  }
  if ((m_nOptions & kLexDirectives) && *p == Char('#')) {
    m_nState |= kStDirective;
    return DirectiveToken(p + 1);
  }
  if (IsLetterUnit(*p)) {
    while (p < m_pLineEnd && IsWordUnit(*p)) ++p;
    const bool keyword = !(m_nMode & kModeNoKeywords) && LookupWord(m_pTokStart, int(p - m_pTokStart), -1);
    return Token(p, keyword ? kTokKeyword : kTokIdentifier);
  }
  if (IsDigitUnit(*p)) return NumberToken(p);
  if ((m_nOptions & kLexCharLiterals) && *p == Char('\'')) return CharLiteralToken(p);
  return Token(p + 1, kTokOther);
}

// Inside a comment: to the line's end or through the block end. Embedded in
// markup (mode bits 0 or 1) it also stops before a "<".
template <class Char>
int CSourceLex<Char>::CommentToken(const Char* q) {
  const bool embedded = (m_nMode & (kModeNoPickUp | kModeSecond)) != 0;
  // The previous token may have stopped at this "<"; taking it here keeps the token from being
  // empty and the scan from standing still.
  if (embedded && q == m_pTokStart && q < m_pLineEnd && *q == Char('<')) ++q;
  while (q < m_pLineEnd) {
    if (At(q, m_strBlockEnd)) {
      m_nState &= ~kStComment;
      return Token(q + m_strBlockEnd.size(), kTokComment);
    }
    if (embedded && *q == Char('<')) break;
    ++q;
  }
  return Token(q, kTokComment);
}

// The closing quote belongs to the token. Without one the state bit stays set, and EndLine decides
// whether the string continues.
template <class Char>
int CSourceLex<Char>::StringToken(const Char* q) {
  while (q < m_pLineEnd) {
    if ((m_nOptions & kLexEscapes) && *q == Char('\\')) {
      // An escape takes two units, so an escaped quote does not close the string; the bound covers
      // a backslash at the line's end.
      q = std::min(q + 2, m_pLineEnd);
      continue;
    }
    if (*q++ == m_chQuote) {
      m_nState &= ~kStString;
      break;
    }
  }
  return Token(q, kTokString);
}

template <class Char>
int CSourceLex<Char>::LineCommentToken(const Char* q) {
  if (q == m_pTokStart && q < m_pLineEnd && *q == Char('<')) ++q;
  while (q < m_pLineEnd && *q != Char('<')) ++q;
  return Token(q, kTokComment);
}

// A directive runs to a comment's start; quotes inside it open and close a
// string in which comment starts do not count.
template <class Char>
int CSourceLex<Char>::DirectiveToken(const Char* q) {
  while (q < m_pLineEnd) {
    if (m_nState & kStString) {
      if ((m_nOptions & kLexEscapes) && *q == Char('\\')) {
        q = std::min(q + 2, m_pLineEnd);
        continue;
      }
      if (*q++ == m_chQuote) m_nState &= ~kStString;
      continue;
    }
    // The directive bit stays set at this stop, so after a block comment on the same line the
    // directive resumes.
    if (At(q, m_strBlockStart) || At(q, m_strLineComment)) break;
    if (m_chQuote && *q == m_chQuote) m_nState |= kStString;
    ++q;
  }
  return Token(q, kTokDirective);
}

// A point belongs to the number only if a digit follows, so "1." gives the integer 1 and a
// separate point. Exponents and suffixes are read only with kLexCNumbers.
template <class Char>
int CSourceLex<Char>::NumberToken(const Char* q) {
  const bool cForms = m_nOptions & kLexCNumbers;
  auto digits = [this](const Char* r) {
    while (r < m_pLineEnd && IsDigitUnit(*r)) ++r;
    return r;
  };
  auto oneOf = [this](const Char* r, std::u16string_view set) {
    // The unsigned cast keeps an 8-bit unit such as 0xE9 from being sign-extended to 0xFFE9.
    return r < m_pLineEnd && set.find(char16_t(static_cast<std::make_unsigned_t<Char>>(*r))) != set.npos;
  };
  q = digits(q);
  if (q + 1 < m_pLineEnd && *q == Char('.') && IsDigitUnit(q[1])) {
    q = digits(q + 1);
    if (cForms) {
      if (oneOf(q, u"eE")) {
        const Char* r = q + 1;
        if (oneOf(r, u"+-")) ++r;
        // An exponent counts only with a digit in it: "1.5e+3" is one fraction, while "1.5e+" ends
        // after 1.5.
        if (r < m_pLineEnd && IsDigitUnit(*r)) q = digits(r);
      }
      if (oneOf(q, u"fFlL")) ++q;
    }
    return Token(q, kTokFraction);
  }
  if (cForms) {
    if (oneOf(q, u"LUlu")) ++q;
    if (oneOf(q, u"x")) q = digits(q + 1);
  }
  return Token(q, kTokInteger);
}

// Without a closing quote the rest of the line becomes one kTokOther token; no state bit is set,
// so the next line is unaffected.
template <class Char>
int CSourceLex<Char>::CharLiteralToken(const Char* q) {
  const Char* close = std::find(q + 1, m_pLineEnd, Char('\''));
  if (close == m_pLineEnd) return Token(m_pLineEnd, kTokOther);
  return Token(close + 1, kTokCharLiteral);
}

template class CSourceLex<char16_t>;
template class CSourceLex<char>;

}  // namespace editor
