/*
 * Feeds short texts and files through SourceInput and Lexer and checks the tokens and messages
 * that come out. Fixture takes the place of the rest of the compiler: it answers the input's
 * callbacks, looks constants up in a map and captures messages in memory. Tests that loop over
 * source texts build a new Fixture for each row, so constants, open input and messages do not
 * carry over. Where only the token sequence matters, kinds() reduces the tokens to their kinds,
 * with Eof as the last one.
 */
#include "lexer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <map>

namespace qelc {
namespace {

// The order of the members matters, since they are initialised as declared: open_memstream needs
// buf and size, diag needs stream, input needs diag, and lexer needs both input and diag.
struct Fixture : InputObserver, ConstantLookup {
  std::map<std::string, std::u16string> constants;
  char* buf = nullptr;
  size_t size = 0;
  std::FILE* stream = open_memstream(&buf, &size);
  Diagnostics diag{stream};
  SourceInput input{diag, *this};
  Lexer lexer{input, diag, *this};

  ~Fixture() override {
    std::fclose(stream);
    std::free(buf);
  }
  int onPushFile(const std::string&) override { return 0; }
  void onPopFile(int, const std::string&) override {}
  bool onMainSourceEnd() override { return false; }
  // A null result means that the name is no constant. The lookup is case-sensitive, and the
  // pointer stays good while other constants are added, because map entries do not move.
  const std::u16string* constantValue(const std::string& name) override {
    auto it = constants.find(name);
    return it == constants.end() ? nullptr : &it->second;
  }
  bool isObject(const std::string&) const override { return false; }
  // Pushes the text under the name t.ks, which is why expected messages start with t.ks(line). Eof
  // is included in the result. A CompileStop passes through to the caller, and the tokens read
  // until then are lost.
  std::vector<Token> lex(const std::string& text) {
    input.push("t.ks", text);
    std::vector<Token> out;
    Token t;
    do {
      lexer.next(t);
      out.push_back(t);
    } while (t.kind != Tok::Eof);
    return out;
  }
  std::string messages() {
    // The flush brings buf and size up to date while leaving the stream open, so messages can be
    // asked for more than once.
    std::fflush(stream);
    return std::string(buf, size);
  }
};

std::vector<Tok> kinds(const std::vector<Token>& tokens) {
  std::vector<Tok> out;
  for (const Token& t : tokens) out.push_back(t.kind);
  return out;
}

// Shows that keywords are case-sensitive ("Program" is a plain name), that "==" is two '=' tokens,
// and that onhangup shares its kind with onsignal, as their end words do. Blocks still open at the
// end of the text do not stop the lexer.
TEST(Lexer, OperatorsAndNames) {
  struct Case {
    const char* text;
    std::vector<Tok> expected;
  } cases[] = {
      {"a<>b", {Tok::Identifier, Tok::Ne, Tok::Identifier, Tok::Eof}},
      {"a<=b", {Tok::Identifier, Tok::Le, Tok::Identifier, Tok::Eof}},
      {"a ne b", {Tok::Identifier, Tok::Ne, Tok::Identifier, Tok::Eof}},
      {"x::y", {Tok::Identifier, Tok::Ass, Tok::Identifier, Tok::Eof}},
      {"a>=b>c<d", {Tok::Identifier, Tok::Ge, Tok::Identifier, charTok('>'), Tok::Identifier,
                    charTok('<'), Tok::Identifier, Tok::Eof}},
      {"i++ j-- += -= *= /= %=", {Tok::Identifier, Tok::PlusPlus, Tok::Identifier, Tok::MinusMinus,
                                  Tok::AddEq, Tok::SubEq, Tok::MulEq, Tok::DivEq, Tok::ModEq,
                                  Tok::Eof}},
      {"x == 1", {Tok::Identifier, charTok('='), charTok('='), Tok::Integer, Tok::Eof}},
      {"if # comment\nwhile", {Tok::If, Tok::While, Tok::Eof}},
      {"onhangup endonsignal", {Tok::OnSignal, Tok::EndOnHangup, Tok::Eof}},
      {"Program _a1 streq", {Tok::Identifier, Tok::Identifier, Tok::StrEq, Tok::Eof}},
  };
  for (const Case& c : cases) {
    Fixture f;
    EXPECT_EQ(kinds(f.lex(c.text)), c.expected) << c.text;
  }
}

TEST(Lexer, NulEndsTheInput) {
  Fixture f;
  // The length 5 is given because a string built from the bare literal would already end at the
  // NUL, and the lexer would never see it.
  EXPECT_EQ(kinds(f.lex(std::string("a \0 b", 5))), (std::vector<Tok>{Tok::Identifier, Tok::Eof}));
}

// Two hex digits give a character, so `41 becomes A, and `u takes four. A broken escape vanishes
// together with the character that broke it: `4zq loses "4z" and leaves q, and `u12x! leaves only
// the exclamation mark. A lone backquote at the end is dropped.
TEST(Lexer, StringEscapes) {
  struct Case {
    std::u16string raw;
    std::u16string expected;
  } cases[] = {
      {u"`41", u"A"},           {u"````", u"``"},       {u"a`u00e9b", u"a\u00e9b"},
      {u"`zq", u"q"},           {u"`4zq", u"q"},        {u"`n`r`t`q", u"\n\r\t\""},
      {u"`u12x!", u"!"},        {u"ab`", u"ab"},        {u"`4", u""},
      {u"`FF", u"\u00ff"},      {u"`ab", u"\u00ab"},    {u"plain", u"plain"},
  };
  for (const Case& c : cases) EXPECT_EQ(Lexer::applyEscapes(c.raw), c.expected);
}

TEST(Lexer, UnterminatedStringEndsAtLineEnd) {
  Fixture f;
  auto tokens = f.lex("\"abc\nx");
  ASSERT_EQ(kinds(tokens), (std::vector<Tok>{Tok::String, Tok::Identifier, Tok::Eof}));
  EXPECT_EQ(tokens[0].text, u"abc");
  EXPECT_EQ(tokens[1].line, 2);
  EXPECT_NE(f.messages().find("t.ks(1) : Error: E1003 Closing quote missing from string"),
            std::string::npos)
      << f.messages();
}

// Wide text is recognised with or without its two-byte mark, and token names come out as plain
// bytes either way. In the fourth row the single byte left after two whole units is ignored.
TEST(Lexer, Encodings) {
  struct Case {
    std::string bytes;
    std::vector<Tok> tokens;
    std::string name;
  } cases[] = {
      {std::string("\xFF\xFE" "a\0b\0", 6), {Tok::Identifier, Tok::Eof}, "ab"},
      {std::string("a\0b\0", 4), {Tok::Identifier, Tok::Eof}, "ab"},
      {std::string("ab\xE9", 3), {Tok::Identifier, Tok::Other, Tok::Eof}, "ab"},
      {std::string("a\0b\0c", 5), {Tok::Identifier, Tok::Eof}, "ab"},
      {std::string(), {Tok::Eof}, ""},
  };
  for (const Case& c : cases) {
    Fixture f;
    auto tokens = f.lex(c.bytes);
    EXPECT_EQ(kinds(tokens), c.tokens);
    EXPECT_EQ(tokens[0].name, c.name);
  }
  // A start of 2 places the text just behind the mark, even when nothing follows it.
  EXPECT_EQ(SourceInput::detect(std::string("\xFF\xFE", 2)).start, 2u);
}

// A file is read in pieces: its text must come out whole wherever a piece
// ends, also in the middle of a UTF-16 code unit.
TEST(SourceInput, FilesReadInPiecesGiveTheirWholeText) {
  // The sizes lie at and around 65536 bytes: 32767 wide units with their mark fill exactly 32767 *
  // 2 + 2 = 65536 bytes, and 32768 units go two bytes over.
  struct Case {
    bool wide, bom;
    std::size_t units;  // code units of text
    bool oddTail;       // a stray last byte, which is not read
  } cases[] = {{false, false, 10, false},    {false, false, 65536, false}, {false, false, 65537, false},
               {false, false, 200003, false}, {true, true, 32767, false},  {true, true, 32768, false},
               {true, true, 100001, true},   {true, false, 32768, true},  {true, false, 70001, false}};
  char dir[] = "/tmp/qelc_pieces.XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/t.ks";
  for (const Case& c : cases) {
    std::u16string text;
    // Wide text without a mark starts with a unit whose high byte is zero.
    for (std::size_t i = 0; i < c.units; ++i)
      text += i % 61 == 60 ? u'\n' : static_cast<char16_t>(c.wide && i % 7 ? 0x3B0 + i % 7 : 'a' + i % 26);
    std::string bytes = c.bom ? "\xFF\xFE" : "";
    // Wide units are written low byte first, as the mark FF FE announces. Narrow text holds only a
    // to z and line ends, so its low byte is the whole character.
    for (char16_t u : text) {
      bytes += static_cast<char>(u & 0xFF);
      if (c.wide) bytes += static_cast<char>(u >> 8);
    }
    if (c.oddTail) bytes += 'x';
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);

    Fixture fx;
    SourceInput::OpenFile file;
    ASSERT_TRUE(SourceInput::openFile(path, file));
    fx.input.push("t.ks", std::move(file));
    std::u16string got;
    for (int u; (u = fx.input.get()) != SourceInput::kEnd;) got += static_cast<char16_t>(u);
    // The input hands out one blank after the file's last character before it reports kEnd.
    EXPECT_EQ(got, text + u" ") << c.units << (c.wide ? " wide" : " bytes");
    EXPECT_EQ(fx.input.line(), static_cast<int>(c.units / 61) + 1) << c.units;
  }
  std::remove(path.c_str());
  ::rmdir(dir);
}

// The two limits act differently: the integer is cut to 65535 digits but still delivered, while
// the overlong identifier yields no token at all, so the only name that arrives is z.
TEST(Lexer, LongTokens) {
  Fixture f;
  std::string digits(70000, '7');
  auto tokens = f.lex(digits + " " + std::string(70000, 'n') + " z");
  ASSERT_EQ(kinds(tokens), (std::vector<Tok>{Tok::Integer, Tok::Identifier, Tok::Eof}));
  EXPECT_EQ(tokens[0].name.size(), 65535u);
  EXPECT_EQ(tokens[1].name, "z");
  EXPECT_NE(f.messages().find("E1006 Integer too long"), std::string::npos);
  EXPECT_NE(f.messages().find("E1005 Identifier too long"), std::string::npos);
}

TEST(Lexer, ConstantsBecomeStrings) {
  Fixture f;
  f.constants["DEBUG"] = u"1";
  auto tokens = f.lex("DEBUG debug");
  ASSERT_EQ(kinds(tokens), (std::vector<Tok>{Tok::String, Tok::Identifier, Tok::Eof}));
  EXPECT_EQ(tokens[0].text, u"1");
}

// An undefined name is false by itself, and compares as unequal to "1". $end works like $endif,
// and a $else without $if skips nothing. Inside a skipped part, a nested $if, $else and $endif
// belong together, so in the seventh row only the outer $else turns reading on again, at d.
TEST(Lexer, ConditionalCompilation) {
  struct Case {
    const char* text;
    std::vector<std::string> names;
  } cases[] = {
      {"$if(DEBUG) a $else b $endif c", {"a", "c"}},
      {"$if(NOPE) a $else b $end c", {"b", "c"}},
      {"$if(DEBUG streq \"1\") a $endif", {"a"}},
      {"$if(DEBUG streq \"2\") a $endif z", {"z"}},
      {"$if(NOPE strneq \"1\") a $endif", {"a"}},
      {"$if(LEVEL streq 5) a $endif", {"a"}},
      {"$if(NOPE) $if(DEBUG) a $else b $endif c $else d $endif e", {"d", "e"}},
      {"$if(DEBUG) $if(NOPE) a $else b $endif c $endif e", {"b", "c", "e"}},
      {"$else a $end b", {"a", "b"}},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.constants["DEBUG"] = u"1";
    f.constants["LEVEL"] = u"5";
    std::vector<std::string> names;
    for (const Token& t : f.lex(c.text))
      if (t.kind == Tok::Identifier) names.push_back(t.name);
    EXPECT_EQ(names, c.names) << c.text;
    EXPECT_EQ(f.messages(), "") << c.text;
  }
}

TEST(Lexer, BadDollarCommand) {
  Fixture f;
  f.lex("$foo a");
  EXPECT_NE(f.messages().find("Error: Badly formatted $ command"), std::string::npos);
}

// The lexer itself matches block words and throws CompileStop at the first that does not fit,
// naming the line of the open block. An empty message marks a row that must not stop: its while
// stands in a skipped $if part and opens no block.
TEST(Lexer, NestingErrorsStop) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"if\nwhile\nendif", "t.ks(3) : Error: E1071 Nesting error: t.ks(2) Unmatched while"},
      {"program\nif\nendwhile", "E1072 Unmatched 'endwhile', or t.ks(2) Unmatched if"},
      {"endif", "E1070 Nesting error: unmatched 'endif'"},
      {"if\nfunc", "E1073 t.ks(1): 'func', 'event', 'onsignal' or 'onhangup', unmatched 'if'"},
      {"$if(X) while $endif end", ""},
  };
  for (const Case& c : cases) {
    Fixture f;
    bool stopped = false;
    try {
      f.lex(c.text);
    } catch (const CompileStop&) {
      stopped = true;
    }
    EXPECT_EQ(stopped, *c.message != 0) << c.text;
    EXPECT_NE(f.messages().find(c.message), std::string::npos) << f.messages();
  }
}

// No endwhile ever comes, so the depth grows with each word until the limit stops the run.
TEST(Lexer, TooDeepNestingStops) {
  Fixture f;
  std::string text;
  for (int k = 0; k < 33; ++k) text += "while ";
  EXPECT_THROW(f.lex(text), CompileStop);
  EXPECT_NE(f.messages().find("E1069 Nesting too deep"), std::string::npos);
}

// These errors are reported without stopping, so lex() returns normally. The name "." exists as a
// folder but still counts as not found, and a path with a backslash is quoted back as written.
TEST(Lexer, IncludeErrors) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"include \"defs.ks\"", "E1050 Cannot find include file 'defs.ks'"},
      {"include x", "E1049 'include' must be followed by file name in quotes"},
      {"include \"C:\\defs.ks\"", "E1050 Cannot find include file 'C:\\defs.ks'"},
      {"include \".\"", "E1050 Cannot find include file '.'"},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.lex(c.text);
    EXPECT_NE(f.messages().find(c.message), std::string::npos) << f.messages();
  }
}

}  // namespace
}  // namespace qelc
