// The default lexer's HTML mode: tags, attributes, values and comments, and
// embedded blocks handed to the lexers registered for them.
#include <algorithm>

#include "editor/source_doc.h"
#include "editor/source_lex.h"
#include "editor/text_units.h"

namespace editor {

namespace {

// The state that belongs to a single tag, cleared both when '<' opens a tag and when '>' closes
// one. The comment and block bits are left out, as they are set and cleared by code of their own.
constexpr int kTagBits =
    kStTagEquals | kStInTag | kStTagNamed | kStScriptTag | kStClosingTag | kStLanguageAttr | kStString;

// Digits are no name units, so in "<h1>" the name token is "h" and "1" follows as a kTokTagValue
// token.
template <class Char>
bool IsNameUnit(Char c) {
  return c == Char('_') || c == Char('-') || c == Char(':') || (IsAlnumUnit(c) && !IsDigitUnit(c));
}

template <class Char>
bool Contains(const std::basic_string<Char>& set, Char c) {
  return set.find(c) != std::basic_string<Char>::npos;
}

}  // namespace

template <class Char>
int CSourceLex<Char>::NextHtmlToken() {
  m_pTokStart = m_pPos;
  if (m_pPos >= m_pLineEnd) return kTokEnd;
  if (m_nState & kStBlock) {
    const int cls = BlockToken();
    if (cls >= 0) return cls;
    m_pTokStart = m_pPos;
  }
  return MarkupToken(m_pPos);
}

// A token of the embedded block's own lexer, cut where the block ends; -1
// when a script block ends here (its closing tag is markup again).
template <class Char>
int CSourceLex<Char>::BlockToken() {
  const int index = CurrentBlock();
  const CSourceSubLexer<Char>& sub = m_subLexers[std::size_t(index)];
  const bool script = sub.flags & kSubScriptLanguage;
  // Any "</" ends a script block, whatever name follows it; other blocks end at their entry's own
  // end text.
  const String stop = script ? Lit<Char>(u"</") : sub.end;
  const Char* p = m_pPos;
  if (At(p, stop)) {
    EndSubLexer(index);
    // The "</" stays unconsumed on -1, so NextHtmlToken can hand the same position to MarkupToken,
    // which opens the closing tag. Another block's end text is consumed here as a delimiter.
    return script ? -1 : Token(p + stop.size(), kTokBlockDelimiter);
  }
  int start = 0, len = 0;
  const int cls = sub.lexer->NextToken(start, len);
  if (cls == kTokEnd) {
    m_pTokStart = m_pLineEnd;
    return Token(m_pLineEnd, kTokEnd);
  }
  const Char* begin = m_pLineStart + start;
  const Char* end = std::min(begin + len, m_pLineEnd);
  // The block's lexer knows nothing of the stop text and may run over it: in "// x</script>" a
  // line comment would take the whole rest. The token is cut to "// x" and the lexer set back to
  // the cut, so the next call finds the stop at m_pPos.
  for (const Char* q = begin + 1; q < end; ++q) {
    if (At(q, stop)) {
      end = q;
      sub.lexer->SetPos(int(end - m_pLineStart));
      break;
    }
  }
  m_pTokStart = begin;
  m_bOwnToken = false;
  return Token(end, cls);
}

// Blocks are tried before all else, so one can also open inside a comment or a quoted value,
// though only where a token starts. TryEnterBlock leaves the other state bits alone, so the
// surrounding comment or value goes on after the block.
template <class Char>
int CSourceLex<Char>::MarkupToken(const Char* p) {
  const bool quoted = (m_nState & (kStInTag | kStString)) == (kStInTag | kStString);
  if (!m_subLexers.empty() && Contains(quoted ? m_szQuotedStarts : m_szStarts, *p) && TryEnterBlock(p))
    return kTokBlockDelimiter;
  if (m_nState & kStComment) return HtmlCommentToken(p);
  if (At(p, Lit<Char>(u"<!--"))) {
    m_nState |= kStComment;
    // The search for the close starts behind the opening's own dashes, so "<!-->" does not close
    // itself.
    return HtmlCommentToken(p + 4);
  }
  if (m_nState & kStInTag) return TagToken(p);
  if (*p == Char('<')) {
    m_nState = (m_nState & ~kTagBits) | kStInTag;
    // Without this, a script tag with no language of its own would take the lexer picked for an
    // earlier one.
    m_nTagLexer = -1;
    if (p + 1 < m_pLineEnd && p[1] == Char('/')) {
      m_nState |= kStClosingTag;
      return Token(p + 2, kTokTagBracket);
    }
    return Token(p + 1 < m_pLineEnd && p[1] == Char('?') ? p + 2 : p + 1, kTokTagBracket);
  }
  // The first unit is taken unconditionally: it may be a start unit at which no block matched, and
  // stopping there would give an empty token and no progress. Blanks among the start units do not
  // end the run.
  const Char* q = p + 1;
  while (q < m_pLineEnd && *q != Char('<') && !(Contains(m_szStarts, *q) && !IsBlankUnit(*q))) ++q;
  return Token(q, kTokBlank);
}

// When the line ends before the close, kStComment stays set and the next token is comment again.
template <class Char>
int CSourceLex<Char>::HtmlCommentToken(const Char* q) {
  const String close = Lit<Char>(u"-->");
  for (; q < m_pLineEnd; ++q) {
    if (At(q, close)) {
      m_nState &= ~kStComment;
      return Token(q + close.size(), kTokComment);
    }
  }
  return Token(q, kTokComment);
}

template <class Char>
int CSourceLex<Char>::TagToken(const Char* p) {
  if (m_nState & kStString) return QuotedValueToken(p);
  if (*p == Char('"')) {
    m_nState |= kStString;
    return QuotedValueToken(p + 1);
  }
  if (IsBlankUnit(*p)) {
    while (p < m_pLineEnd && IsBlankUnit(*p)) ++p;
    return Token(p, kTokTagName);
  }
  // '-' and ':' may continue a name but not begin one; at the front they fall through to a
  // one-unit kTokTagOther.
  if (IsNameUnit(*p) && *p != Char('-') && *p != Char(':')) return NameToken(p);
  if (IsDigitUnit(*p)) {
    while (p < m_pLineEnd && IsDigitUnit(*p)) ++p;
    // The value ends with its digits: in "width=10px" the "px" is then lexed as an attribute name.
    m_nState &= ~kStTagEquals;
    return Token(p, kTokTagValue);
  }
  if (*p == Char('>') || At(p, Lit<Char>(u"?>"))) {
    const Char* end = p + (*p == Char('>') ? 1 : 2);
    // Read before the tag bits are cleared below. A closing "</script>" opens no block, and
    // neither does a tag for which no entry was picked (m_nTagLexer below 0); what follows such a
    // tag is plain markup.
    const bool script = (m_nState & kStScriptTag) && !(m_nState & kStClosingTag);
    m_nState &= ~kTagBits;
    if (script && m_nTagLexer >= 0) {
      m_nState |= kStBlock | (m_nTagLexer << kStBlockShift);
      StartSubLexer(m_nTagLexer, int(end - m_pLineStart));
    }
    return Token(end, kTokTagBracket);
  }
  if (*p == Char('=')) m_nState |= kStTagEquals;
  return Token(p + 1, kTokTagOther);
}

// A quoted attribute value; with embedded blocks registered it ends early
// where one may start.
template <class Char>
int CSourceLex<Char>::QuotedValueToken(const Char* q) {
  // With "<%" registered and '<' among the quoted starts, the value "a<%x%>b" comes out as its
  // opening quote and a, then the block's tokens, then b and the closing quote. kStString stays
  // set across the block, which is how the last piece is known to be quoted.
  const bool early = !m_subLexers.empty();
  while (q < m_pLineEnd) {
    if (*q == Char('"')) {
      ++q;
      m_nState &= ~(kStString | kStTagEquals);
      // Must run before kStLanguageAttr is cleared, since it tests that bit. It sees only the
      // current token, so of a value split by a block it gets the last piece.
      SelectScriptLanguage(m_pTokStart, int(q - m_pTokStart));
      m_nState &= ~kStLanguageAttr;
      break;
    }
    // MarkupToken has already tried a block at the token's first unit, so that unit is consumed;
    // breaking on it would return an empty token for ever.
    if (early && q > m_pTokStart && Contains(m_szQuotedStarts, *q)) break;
    ++q;
  }
  return Token(q, kTokTagValue);
}

// The tag's name, an attribute's name or an unquoted value.
template <class Char>
int CSourceLex<Char>::NameToken(const Char* p) {
  const Char* q = p + 1;
  while (q < m_pLineEnd && IsNameUnit(*q)) ++q;
  const int len = int(q - p);
  // kModeNoKeywords turns off only the word lookups. The state changes still happen, so script
  // blocks are found in that mode too.
  const bool lookups = !(m_nMode & kModeNoKeywords);
  // The state decides what a name is. In "<a href=x>" the first name sets kStTagNamed, "href"
  // comes without kStTagEquals and is an attribute, and "x" comes after '=' and is a value.
  if (!(m_nState & kStTagNamed)) {
    m_nState |= kStTagNamed;
    if (!(m_nState & kStClosingTag) && len == 6 && AtNoCase(p, Lit<Char>(u"script"))) m_nState |= kStScriptTag;
    return Token(q, lookups && LookupWord(p, len, 0) ? kTokTagKeyword : kTokTagName);
  }
  if (m_nState & kStTagEquals) {
    m_nState &= ~kStTagEquals;
    SelectScriptLanguage(p, len);
    m_nState &= ~kStLanguageAttr;
    return Token(q, kTokTagValue);
  }
  const bool language = (len == 4 && AtNoCase(p, Lit<Char>(u"type"))) ||
                        (len == 8 && AtNoCase(p, Lit<Char>(u"language")));
  // Any other attribute name drops the bit, so in "<script type src=x>" the x is not taken for a
  // language.
  m_nState = language ? m_nState | kStLanguageAttr : m_nState & ~kStLanguageAttr;
  return Token(q, lookups && LookupWord(p, len, 1) ? kTokAttributeKeyword : kTokTagName);
}

template <class Char>
bool CSourceLex<Char>::TryEnterBlock(const Char* p) {
  int index = 0, length = 0;
  if (!FindSubLexer(p, index, length)) return false;
  m_nState |= kStBlock | (index << kStBlockShift);
  // Token comes first because it moves m_pPos behind the start text, the column at which the
  // block's lexer begins.
  Token(p + length, kTokBlockDelimiter);
  StartSubLexer(index, int(m_pPos - m_pLineStart));
  return true;
}

template <class Char>
void CSourceLex<Char>::StartSubLexer(int index, int col) {
  CSourceLex<Char>* lexer = m_subLexers[std::size_t(index)].lexer;
  // The block's lexer gets the same whole line and is then moved to col, so the columns it reports
  // count from the line's start, as BlockToken expects.
  lexer->BeginLine(m_pDoc, m_nLine, kModeNoPickUp);
  lexer->SetPos(col);
}

template <class Char>
bool CSourceLex<Char>::EndSubLexer(int index) {
  // Clears the block bits alone; tag, string and comment bits set before the block take effect
  // again.
  m_nState &= ~(kStBlock | kStBlockMask);
  return m_subLexers[std::size_t(index)].lexer->EndLine();
}

// The entry whose start text stands here, compared without case; the
// longest one wins.
template <class Char>
bool CSourceLex<Char>::FindSubLexer(const Char* text, int& index, int& length) const {
  // With "<%" and "<%=" registered, "<%=x" gives length 3. Entries of equal length go to the
  // first. An empty start text reaches 0 at most, which counts as no match; index is then not to
  // be used.
  int best = -1;
  for (std::size_t i = 0; i < m_subLexers.size(); ++i) {
    const String& start = m_subLexers[i].start;
    if (AtNoCase(text, start) && int(start.size()) > best) {
      best = int(start.size());
      index = int(i);
    }
  }
  length = best;
  return best > 0;
}

// In a script tag, the value of its type or language attribute picks the
// first script-language entry whose start text begins the value.
template <class Char>
void CSourceLex<Char>::SelectScriptLanguage(const Char* value, int len) {
  if ((m_nState & (kStScriptTag | kStLanguageAttr)) != (kStScriptTag | kStLanguageAttr)) return;
  // A quoted value arrives with its quotes. The opening one is skipped; the closing one does no
  // harm, as only the front of the value is compared.
  if (len > 0 && *value == Char('"')) ++value, --len;
  for (std::size_t i = 0; i < m_subLexers.size(); ++i) {
    const CSourceSubLexer<Char>& sub = m_subLexers[i];
    if ((sub.flags & kSubScriptLanguage) && int(sub.start.size()) <= len && AtNoCase(value, sub.start)) {
      m_nTagLexer = int(i);
      return;
    }
  }
}

// The members are templates defined in this source file, so callers elsewhere link only against
// the instantiations listed here. A new member needs a line in the list, and both character types
// get it.
#define EDITOR_LEX_HTML(Char)                                                  \
  template int CSourceLex<Char>::NextHtmlToken();                             \
  template int CSourceLex<Char>::BlockToken();                                \
  template int CSourceLex<Char>::MarkupToken(const Char*);                    \
  template int CSourceLex<Char>::HtmlCommentToken(const Char*);               \
  template int CSourceLex<Char>::TagToken(const Char*);                       \
  template int CSourceLex<Char>::QuotedValueToken(const Char*);               \
  template int CSourceLex<Char>::NameToken(const Char*);                      \
  template bool CSourceLex<Char>::TryEnterBlock(const Char*);                 \
  template void CSourceLex<Char>::StartSubLexer(int, int);                    \
  template bool CSourceLex<Char>::EndSubLexer(int);                           \
  template bool CSourceLex<Char>::FindSubLexer(const Char*, int&, int&) const; \
  template void CSourceLex<Char>::SelectScriptLanguage(const Char*, int);
EDITOR_LEX_HTML(char16_t)
EDITOR_LEX_HTML(char)

}  // namespace editor
