// The default lexer's token classes and line states, and lexing on demand.
#include <functional>

#include "editor/source_lex.h"
#include "editor_fixture.h"
#include "platform/text.h"

namespace editor::test {
namespace {

using LexerTest = EditorTest;
using W = char16_t;
using Lex = CSourceLex<W>;

// "class:text" per token of a line.
std::vector<std::string> Tokens(WDoc& doc, Lex& lexer, int line) {
  std::vector<std::string> out;
  lexer.BeginLine(&doc, line, 0);
  int start = 0, len = 0;
  // Class 0 ends the loop, so a real token has to have a nonzero class. start and len come back as
  // a column and a length within the line, which is why the text is cut out of LineText here.
  while (int cls = lexer.NextToken(start, len))
    out.push_back(std::to_string(cls) + ":" + plat::U16ToUtf8(doc.LineText(line).substr(std::size_t(start), std::size_t(len))));
  lexer.EndLine();
  return out;
}

// Says yes to whatever word it is asked about, which shows where the lexer asks: inside a tag, a
// moves from class 13 to 15 and href from 13 to 14, while the value x stays 12.
class KeywordLex : public Lex {
 public:
  bool IsKeyword(const W*, int) override { return true; }
};

// A document that lexes with the lexer under test, as views do with theirs.
struct LexDoc : WDoc {
  // The pointer is borrowed, so the lexer has to outlive the document; the tests declare the lexer
  // first for that.
  explicit LexDoc(Lex& l) : lexer(&l) {}
  CSourceLex<W>* GetLexer() override { return lexer; }
  Lex* lexer;
};

struct LexCase {
  const char* name;
  std::function<void(Lex&)> setup;
  const char16_t* text;
  std::vector<std::vector<std::string>> lines;
  int firstLineState;
};

void Comments(Lex& l) {
  l.m_strBlockStart = u"/*";
  l.m_strBlockEnd = u"*/";
  l.m_strLineComment = u"//";
  l.m_chQuote = u'"';
}

std::vector<LexCase> Cases() {
  // Pairs of cases differ by one option. Without kLexEscapes the string in "a\"b" c closes at the
  // second quote, so b is a word and the third quote opens a string that takes the rest. An offset
  // is added to the class: 100 + 5 gives 105.
  return {
      {"defaults", [](Lex&) {}, u"ab_1 + 42;", {{"5:ab_1", "1: ", "2:+", "1: ", "3:42", "2:;"}}, 0},
      {"unclosed block comment", Comments, u"word /* comment\nstill */ x",
       {{"5:word", "1: ", "7:/* comment"}, {"7:still */", "1: ", "5:x"}}, kStComment},
      {"escaped quote", [](Lex& l) { l.m_chQuote = u'"'; l.m_nOptions = kLexEscapes; }, u"\"a\\\"b\" c",
       {{"6:\"a\\\"b\"", "1: ", "5:c"}}, 0},
      {"quote without escapes", [](Lex& l) { l.m_chQuote = u'"'; }, u"\"a\\\"b\" c",
       {{"6:\"a\\\"", "5:b", "6:\" c"}}, 0},
      {"string continued by a backslash",
       [](Lex& l) { l.m_chQuote = u'"'; l.m_nOptions = kLexContinuation; }, u"x \"abc \\\ndef\" y",
       {{"5:x", "1: ", "6:\"abc \\"}, {"6:def\"", "1: ", "5:y"}}, kStString},
      {"string ends with its line", [](Lex& l) { l.m_chQuote = u'"'; }, u"x \"abc \\\ndef\" y",
       {{"5:x", "1: ", "6:\"abc \\"}, {"5:def", "6:\" y"}}, 0},
      {"C numbers", [](Lex& l) { l.m_nOptions = kLexCNumbers; }, u"1.5e-3f 12UL 0x1F",
       {{"4:1.5e-3f", "1: ", "3:12U", "5:L", "1: ", "3:0x1", "5:F"}}, 0},
      {"plain numbers", [](Lex&) {}, u"1.5e-3f", {{"4:1.5", "5:e", "2:-", "3:3", "5:f"}}, 0},
      {"directive with a quoted comment start",
       [](Lex& l) { Comments(l); l.m_nOptions = kLexDirectives; }, u"#include \"a//b\" // c",
       {{"8:#include \"a//b\" ", "7:// c"}}, 0},
      {"character literals", [](Lex& l) { l.m_nOptions = kLexCharLiterals; }, u"'a' 'b", {{"9:'a'", "1: ", "2:'b"}}, 0},
      {"no tokens", [](Lex& l) { l.m_nOptions = kLexNoTokens; }, u"a b", {{"1:a b"}}, 0},
      {"class offset", [](Lex& l) { l.m_nClassOffset = 100; }, u"a", {{"105:a"}}, 0},
      {"tag", [](Lex& l) { l.m_nOptions = kLexHtml; }, u"<a href=x>",
       {{"11:<", "13:a", "13: ", "13:href", "16:=", "12:x", "11:>"}}, 0},
      {"markup comment and text", [](Lex& l) { l.m_nOptions = kLexHtml; }, u"text <!-- c --> <b>",
       {{"1:text ", "7:<!-- c -->", "1: ", "11:<", "13:b", "11:>"}}, 0},
  };
}

TEST_F(LexerTest, GoldenTokenClasses) {
  for (const LexCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    Lex lexer;
    c.setup(lexer);
    LexDoc doc(lexer);
    SetText(doc, c.text);
    for (std::size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(Tokens(doc, lexer, int(i)), c.lines[i]) << "line " << i;
    EXPECT_EQ(doc.GetLineState(0, 0), c.firstLineState);
  }
}

TEST_F(LexerTest, KeywordsInTagsAndEmbeddedBlocks) {
  KeywordLex lexer;
  lexer.m_nOptions = kLexHtml;
  LexDoc doc(lexer);
  SetText(doc, u"<a href=x>\n<% x 1 %>y");
  EXPECT_EQ(Tokens(doc, lexer, 0), (std::vector<std::string>{"11:<", "15:a", "13: ", "14:href", "16:=", "12:x", "11:>"}));
  // Text between the block's marks goes to this second lexer, so x and 1 get classes 5 and 3 as in
  // the default cases, and y after the closing mark is text again, class 1. It is registered by
  // address and has to live as long as lexer is used.
  Lex inner;
  lexer.m_subLexers.push_back({u"<%", u"%>", 0, &inner});
  lexer.m_szStarts = u"<";
  EXPECT_EQ(Tokens(doc, lexer, 1),
            (std::vector<std::string>{"10:<%", "1: ", "5:x", "1: ", "3:1", "1: ", "10:%>", "1:y"}));
}

TEST_F(LexerTest, StatesAreWorkedOutWhenFirstNeeded) {
  std::u16string text = u"/* open";
  for (int i = 0; i < 999; ++i) text += u"\nx";
  Lex lexer;
  Comments(lexer);
  LexDoc lexed(lexer);
  SetText(lexed, text);
  EXPECT_EQ(Tokens(lexed, lexer, 999), std::vector<std::string>{"7:x"});
  EXPECT_EQ(lexed.GetLineState(500, 0), kStComment);
  ASSERT_TRUE(lexed.Execute(std::make_unique<CInsertOp<W>>(0, 0, u"//")));
  EXPECT_EQ(Tokens(lexed, lexer, 999), std::vector<std::string>{"5:x"});

  // The owner's bits of a state stay through lexing; a marked line counts.
  lexed.SetLineStateWord(3, 0x8000);
  EXPECT_TRUE(lexed.IsLineMarked(3));
  EXPECT_EQ(lexed.m_nMarkedLines, 1);
  ASSERT_TRUE(lexed.Execute(std::make_unique<CInsertOp<W>>(0, 0, u"/*")));
  Tokens(lexed, lexer, 999);
  EXPECT_TRUE(lexed.IsLineMarked(3));
  // The mask leaves out the 0x8000 set above, so only the lexer's part of the state is compared.
  EXPECT_EQ(lexed.GetLineState(3, 0) & 0xFF, kStComment);
  lexed.DeleteLines(3, 1);
  // Deleting a marked line has to lower the count too, not only clearing its mark.
  EXPECT_EQ(lexed.m_nMarkedLines, 0);
}

}  // namespace
}  // namespace editor::test
