// Code shapes of statements and expressions, compiled without line marks.
#include "compile_helper.h"

#include <gtest/gtest.h>

namespace qelc {
namespace {

using test::compileText;
using test::plainSettings;
using Bytes = std::vector<std::uint8_t>;

// push of a short ASCII text.
Bytes push(const std::string& s) {
  // Each character takes two bytes, low byte first, and two zero bytes end the text. push("1") is
  // thus five bytes long, which counts in the jump distances expected below.
  Bytes b{1};
  for (char c : s) {
    b.push_back(static_cast<std::uint8_t>(c));
    b.push_back(0);
  }
  b.push_back(0);
  b.push_back(0);
  return b;
}

// Joins the parts in order, so that fixed bytes and the results of push or table can be mixed in
// one expected sequence.
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// An iswitch table of 17 displacements with the given entries set.
Bytes table(std::initializer_list<std::pair<int, int>> entries) {
  // Two bytes per slot, low byte first. Slots not listed stay 0.
  Bytes b(34, 0);
  for (auto [slot, value] : entries) {
    b[2 * slot] = static_cast<std::uint8_t>(value);
    b[2 * slot + 1] = static_cast<std::uint8_t>(value >> 8);
  }
  return b;
}

// One source text with the exact bytes it has to compile to; the name only labels a failure.
struct Shape {
  const char* name;
  std::string source;
  Bytes code;
};

// Most of these shapes can be checked by hand. A two-byte jump distance counts from the position
// of its own operand. In "while", the 29 at offset 2 has its operand at 3, and 3 + 8 = 11 is the
// 37 after the loop; the last jump has its operand at 9, and 247, 255 is -9, which leads back to
// 0. Goto and function calls hold four-byte absolute offsets instead: the call of f carries 13,
// where the code of f begins.
TEST(CodeGen, Shapes) {
  // Variables are numbered in the order of declaration, so x is 0, y 1, a 2, b 3 and c 4. Reading
  // a therefore appears as 2, 2 and storing into x as 26, 0. Reordering this line would change the
  // expected bytes of the shapes that use it.
  const std::string vars = "dec var x:5, y:5, a:5, b:5, c:5; enddec\n";
  // In the iswitch shape, distances count from the start of the table at offset 3. Slot 3 holds 34
  // and leads to 37, the stop; slot 7 holds 38 and leads to 41, the restart; slot 16 holds 42 and
  // leads to 45, past the statement.
  Shape shapes[] = {
      {"empty program", "program endprogram", {37, 51}},
      {"chained assignment", vars + "program x = y = 3; endprogram",
       cat({push("3"), {26, 1, 26, 0, 34, 37, 51}})},
      {"concatenation binds tighter than +", vars + "program x = a + b & c; endprogram",
       cat({{2, 2, 2, 3, 2, 4, 14, 9, 26, 0, 34, 37, 51}})},
      {"not over eq", vars + "program x = not a eq b; endprogram",
       {2, 2, 2, 3, 15, 25, 26, 0, 34, 37, 51}},
      {"unary minus and remainder", vars + "program x = -a % b; endprogram",
       {2, 2, 13, 2, 3, 80, 26, 0, 34, 37, 51}},
      {"and jumps over its right operand", vars + "program x = a and b; endprogram",
       {2, 2, 23, 4, 0, 2, 3, 26, 0, 34, 37, 51}},
      {"if else", vars + "program if (a) x = 1; else y = 2; endif endprogram",
       cat({{2, 2, 29, 13, 0}, push("1"), {26, 0, 34, 27, 10, 0}, push("2"),
            {26, 1, 34, 37, 51}})},
      {"while", vars + "program while (a) break; endwhile endprogram",
       {2, 2, 29, 8, 0, 27, 5, 0, 27, 247, 255, 37, 51}},
      {"do until", vars + "program do continue; until (a); endprogram",
       {27, 2, 0, 2, 2, 29, 250, 255, 37, 51}},
      {"endless for", "program for (;;) endfor endprogram",
       cat({push("1"), {34}, push("1"), {29, 17, 0, 27, 11, 0}, push("1"),
            {34, 27, 238, 255, 27, 246, 255, 37, 51}})},
      {"switch", vars + "program switch (a) case 1: x = 1; default: y = 1; endswitch endprogram",
       cat({{2, 2}, push("1"), {38, 13, 0}, push("1"), {26, 0, 34, 27, 11, 0, 34}, push("1"),
            {26, 1, 34, 37, 51}})},
      {"compound assignments", vars + "program x += a; x -= b; endprogram",
       {2, 2, 2, 0, 9, 26, 0, 34, 2, 0, 2, 3, 10, 26, 0, 34, 37, 51}},
      {"increments and address", vars + "program ++x; y--; &b; endprogram",
       cat({{39, 0, 34, 42, 1, 34}, push("3"), {34, 37, 51}})},
      {"builtins", vars + "program length(x); t1_dial(1,2,3); TrunkGlare(); endprogram",
       cat({{2, 0, 31, 1, 3, 34}, push("1"), push("2"), push("3"),
            {31, 3, 161, 34, 66, 0, 184, 1, 34, 37, 51}})},
      {"goto forward and back", "program l1: goto l2; l2: goto l1; endprogram",
       {76, 5, 0, 0, 0, 76, 0, 0, 0, 0, 37, 51}},
      {"stop restart doevent waitevent", "program stop; restart; doevent; waitevent; endprogram",
       {35, 47, 77, 78, 37, 51}},
      {"function call before definition", "program f(1); endprogram\nfunc f(p) return p; endfunc",
       cat({push("1"), {7, 1, 13, 0, 0, 0, 34, 37, 3, 0, 33, 32, 37, 51}})},
      {"iswitch with cases 3 and 7",
       "dec var v:1; enddec program iswitch (v) icase 3: stop; icase 7: restart; endiswitch endprogram",
       cat({{67, 0, 0}, table({{3, 34}, {7, 38}, {16, 42}}), {35, 27, 6, 0, 47, 27, 2, 0, 37, 51}})},
      {"jump labels and their table",
       "program label a: jump a; jump : label a; endprogram",
       cat({{65, 0, 0, 0, 0}, push("0"), {74, 17, 0, 0, 0, 34, 37, 75, 1, 0, 0, 0, 0, 0, 51}})},
      {"indirection", "dec var v:1, p:1; enddec program *p = 1; v = *p; endprogram",
       cat({push("1"), {59, 1, 34, 61, 1, 26, 0, 34, 37, 51}})},
      {"parameters and indirect parameters",
       "program endprogram func f(a, b) *b = a; return *a; endfunc",
       {37, 3, 1, 64, 0, 34, 63, 1, 33, 32, 37, 51}},
      {"onsignal", "program endprogram onsignal return; endonsignal", {37, 46, 46, 37, 51}},
      {"arrays", "dec var t[1..3]:4, i:1; enddec program t[i] = t[2]; endprogram",
       cat({{2, 0}, push("2"), {44, 0, 45, 0, 34, 37, 51}})},
  };
  // EXPECT rather than ASSERT lets the remaining shapes run after one has failed.
  for (const Shape& s : shapes) {
    auto c = compileText(s.source, plainSettings());
    EXPECT_TRUE(c.ok) << s.name << "\n" << c.messages;
    EXPECT_EQ(c.code(), s.code) << s.name;
  }
}

TEST(CodeGen, WideVariableNumbers) {
  std::string source = "dec\n";
  // 257 variables are the fewest that reach number 256, the first that does not fit in one byte.
  for (int k = 0; k < 257; ++k) source += "var v" + std::to_string(k) + " : 1;\n";
  source += "enddec program v255 = v256; v256++; endprogram";
  auto c = compileText(source, plainSettings());
  ASSERT_TRUE(c.ok) << c.messages;
  // v256 is written with a two-byte number, 0, 1, under codes 53 and 56, while v255 still takes
  // the one-byte form 26, 255.
  EXPECT_EQ(c.code(), (Bytes{53, 0, 1, 26, 255, 34, 56, 0, 1, 34, 37, 51}));
}

TEST(CodeGen, LineMarks) {
  CompilerSettings s;
  auto c = compileText("dec var x:1; enddec\nprogram\n# none\nx = 1; x = 2;\nendprogram", s, "m.ks");
  ASSERT_TRUE(c.ok) << c.messages;
  Bytes expected = cat({{48, 'm', 0, '.', 0, 'k', 0, 's', 0, 0, 0, 49, 4, 0, 0, 0}, push("1"),
                        {26, 0, 34}, push("2"), {26, 0, 34, 37, 51}});
  EXPECT_EQ(c.code(), expected);
}

// A loop that is the program's first statement jumps back to its line mark,
// not over the file's pushfile mark to offset 0.
TEST(CodeGen, FirstStatementLoopJumpsBackToItsLine) {
  // The file mark takes 11 bytes, so the first line mark stands at offset 11. In the "while" case
  // the jump back has its operand at 40, and 227, 255 is -29, which gives 11. In "do until" the
  // operand is at 32, and 235, 255 is -21, again 11.
  const Bytes fileMark{48, 'm', 0, '.', 0, 'k', 0, 's', 0, 0, 0};
  struct Case {
    const char* name;
    std::string source;
    Bytes code;
  } cases[] = {
      {"while", "dec var x:1; enddec\nprogram\nwhile (x)\nx = 0;\nendwhile\nendprogram",
       cat({fileMark, {49, 3, 0, 0, 0, 2, 0, 29, 23, 0, 49, 4, 0, 0, 0}, push("0"),
            {26, 0, 34, 49, 5, 0, 0, 0, 27, 227, 255, 37, 51}})},
      {"do until", "dec var x:1; enddec\nprogram\ndo\nx = 0;\nuntil (x);\nendprogram",
       cat({fileMark, {49, 4, 0, 0, 0}, push("0"),
            {26, 0, 34, 49, 5, 0, 0, 0, 2, 0, 29, 235, 255, 37, 51}})},
  };
  for (const Case& c : cases) {
    auto compiled = compileText(c.source, CompilerSettings{}, "m.ks");
    // ASSERT leaves the whole test here, so a case that fails to compile also stops the ones after
    // it.
    ASSERT_TRUE(compiled.ok) << c.name << "\n" << compiled.messages;
    EXPECT_EQ(compiled.code(), c.code) << c.name;
  }
}

TEST(CodeGen, LongLoopBodyCannotJumpBack) {
  std::string body;
  // Each statement takes 26 bytes: 23 for the push of ten characters, 2 for the store and 1 for
  // the closing 34. 3000 of them make 78000 bytes, well beyond what a signed two-byte distance can
  // span.
  for (int k = 0; k < 3000; ++k) body += "x = \"0123456789\";\n";
  auto c = compileText("dec var x:10; enddec program while (1) " + body + " endwhile endprogram",
                       plainSettings());
  EXPECT_TRUE(c.has("E1031 Cannot create relative jump > 32K (putcoff)")) << c.messages;
}

TEST(CodeGen, Warnings) {
  auto c = compileText("dec var x:1; enddec program if (x = 1) endif endprogram", plainSettings());
  // A warning alone must not make the compilation fail.
  EXPECT_TRUE(c.ok);
  EXPECT_TRUE(c.has("Warning: W1001 '=' gives TRUE/FALSE result; should be eq/streq?"));
}

}  // namespace
}  // namespace qelc
