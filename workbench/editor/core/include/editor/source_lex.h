// The lexer interface of the editor and a configurable lexer behind it: with
// comment delimiters, a string quote, option bits and a keyword hook it
// colours C-like text; in HTML mode it colours markup and hands embedded
// blocks to other lexers. With every setting empty it tokenises words,
// numbers, blanks and single characters.
#pragma once
#include <string>
#include <vector>

namespace editor {

template <class Char>
class CSourceDoc;
template <class Char>
class CSourceLex;

template <class Char>
struct CSourceSubLexer {
  std::basic_string<Char> start;  // opens the block, compared without case
  std::basic_string<Char> end;    // closes it
  int flags = 0;                  // kSubScriptLanguage
  CSourceLex<Char>* lexer = nullptr;
};

enum CSourceLexOption : int {
  kLexContinuation = 0x01,  // a trailing backslash continues a string or directive
  kLexDirectives = 0x02,    // "#" starts a preprocessor directive
  kLexCNumbers = 0x04,      // exponents and suffixes of C numbers
  kLexCharLiterals = 0x08,  // character literals in single quotes
  kLexEscapes = 0x10,       // a backslash escapes the next character in strings
  kLexHtml = 0x20,          // HTML mode
  kLexNoTokens = 0x40,      // the rest of each line is one token of class 1
};

enum CSourceLexState : int {
  kStComment = 0x01,
  kStString = 0x02,  // in HTML mode: inside a quoted attribute value
  kStDirective = 0x04,
  kStLineComment = 0x20,  // never carried to the next line
  kStBlock = 0x40,        // HTML: inside an embedded block
  kStBlockShift = 16,     // HTML: bits 16 to 19 hold the block's sub-lexer
  kStBlockMask = 0xF0000,
  kStTagEquals = 0x100000,
  kStInTag = 0x200000,
  kStTagNamed = 0x400000,
  kStScriptTag = 0x800000,
  kStClosingTag = 0x1000000,
  kStLanguageAttr = 0x2000000,
};

// BeginLine modes.
enum CSourceLexMode : int {
  kModeNoPickUp = 0x01,   // do not pick up the previous line's state
  kModeSecond = 0x02,     // with kModeNoPickUp: the second state variant
  kModeNoKeywords = 0x04, // only the states are wanted
};

enum CSourceTokenClass : int {
  kTokEnd = 0,
  kTokBlank = 1,
  kTokOther = 2,
  kTokInteger = 3,
  kTokFraction = 4,
  kTokIdentifier = 5,
  kTokString = 6,
  kTokComment = 7,
  kTokDirective = 8,
  kTokCharLiteral = 9,
  kTokBlockDelimiter = 10,
  kTokTagBracket = 11,
  kTokTagValue = 12,
  kTokTagName = 13,
  kTokAttributeKeyword = 14,
  kTokTagKeyword = 15,
  kTokTagOther = 16,
  kTokKeyword = 17,
};

inline constexpr int kSubScriptLanguage = 0x01;

template <class Char>
class CSourceLex {
 public:
  using String = std::basic_string<Char>;

  CSourceLex() = default;
  virtual ~CSourceLex() = default;

  virtual void BeginLine(CSourceDoc<Char>* doc, int line, int mode);
  virtual void BeginLineCore(CSourceDoc<Char>* doc, int line);
  // The next token's start column and length; returns its class, 0 at the
  // line's end.
  virtual int NextToken(int& start, int& len);
  // Stores the line's end state when it changed; true then.
  virtual bool EndLine();
  virtual const void* LookupWord(const Char* text, int len, int context);
  virtual bool IsKeyword(const Char* text, int len);
  virtual void SetPos(int col);
  virtual int GetPos() const;

  void StartSubLexer(int index, int col);
  bool EndSubLexer(int index);
  bool FindSubLexer(const Char* text, int& index, int& length) const;
  void SelectScriptLanguage(const Char* value, int len);

  String m_strBlockStart, m_strBlockEnd;
  String m_strLineComment;
  Char m_chQuote = 0;
  CSourceDoc<Char>* m_pDoc = nullptr;
  int m_nOptions = 0;
  int m_nLine = 0;
  int m_nState = 0;
  const Char* m_pLineStart = nullptr;
  const Char* m_pPos = nullptr;
  int m_nTokenLen = 0;
  int m_nMode = 0;
  std::vector<CSourceSubLexer<Char>> m_subLexers;
  String m_szQuotedStarts;  // may start an embedded block inside a quoted value
  String m_szStarts;        // may start an embedded block; end a run of plain text
  int m_nClassOffset = 0;

 protected:
  int Variant() const { return (m_nMode & (kModeNoPickUp | kModeSecond)) ? 1 : 0; }
  const Char* LineEnd() const { return m_pLineEnd; }
  bool At(const Char* p, const String& text) const;
  bool AtNoCase(const Char* p, const String& text) const;
  // Ends the token at 'end' and returns its class.
  int Token(const Char* end, int cls);

 private:
  int NextPlainToken();
  int CommentToken(const Char* start);
  int StringToken(const Char* start);
  int LineCommentToken(const Char* start);
  int DirectiveToken(const Char* start);
  int NumberToken(const Char* start);
  int CharLiteralToken(const Char* start);
  int NextHtmlToken();
  int BlockToken();
  int TagToken(const Char* start);
  int QuotedValueToken(const Char* q);
  int NameToken(const Char* start);
  int MarkupToken(const Char* start);
  int HtmlCommentToken(const Char* q);
  bool TryEnterBlock(const Char* p);
  int CurrentBlock() const { return (m_nState & kStBlockMask) >> kStBlockShift; }

  const Char* m_pLineEnd = nullptr;
  const Char* m_pTokStart = nullptr;
  bool m_bOwnToken = true;  // false for a token an embedded block's lexer gave
  int m_nTagLexer = -1;     // the sub-lexer a script tag's language selected
};

extern template class CSourceLex<char16_t>;
extern template class CSourceLex<char>;

}  // namespace editor
