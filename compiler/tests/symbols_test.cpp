// Declarations, lookups and their numbered errors.
#include "compile_helper.h"
#include "function_tables.h"

#include <gtest/gtest.h>

namespace qelc {
namespace {

using test::compileText;
using test::plainSettings;

// Declares v0 to v(count - 1), so the last name is one below the count: manyVars(32767) ends with
// v32766.
std::string manyVars(int count) {
  std::string s = "dec\n";
  for (int k = 0; k < count; ++k) s += "var v" + std::to_string(k) + ":1;\n";
  return s + "enddec\n";
}

// Each array has two elements, the bounds 0 and 1 both counting, and its number follows from its
// place in the list.
std::string manyArrays(int count) {
  std::string s = "dec\n";
  for (int k = 0; k < count; ++k) s += "var a" + std::to_string(k) + "[0..1]:1;\n";
  return s + "enddec\n";
}

// Array bounds include both ends, so b[1..3] counts as three elements. A change to how variables
// or elements are laid out in the data area shows up in the two sums.
TEST(Symbols, DataArea) {
  auto c = compileText("dec var a : 10; var b[1..3] : 4; enddec program a = b[1]; endprogram");
  ASSERT_TRUE(c.ok) << c.messages;
  EXPECT_EQ(c.unit->symbols().dataSize(), 22u + 30u);
  EXPECT_EQ(c.unit->symbols().arrayElements(), 3u);
}

// Constants are worked out while compiling: 7 / 2 drops the remainder and gives 3, & joins texts,
// and a comparison gives "1" or an empty text. N = 2*40 then serves as a size, which is why s ends
// up with 80.
TEST(Symbols, SizesFromConstantExpressions) {
  auto c = compileText(
      "dec const N = 2*40, A = \"x\" & \"y\", B = 7 / 2, C = 2 > 1, D = 1 > 2, E = 1 ? \"t\" : \"f\";"
      " var s : N; enddec program s = A & B & C & D & E; endprogram");
  ASSERT_TRUE(c.ok) << c.messages;
  const auto& vars = c.unit->symbols().variables();
  // Constants stand in the same list as variables, with their value as text. The "?" for a name
  // that was not found keeps a missing D apart from a D whose value is empty.
  auto value = [&](const char* name) {
    for (const Variable& v : vars)
      if (v.name == name) return v.value;
    return std::u16string(u"?");
  };
  EXPECT_EQ(value("A"), u"xy");
  EXPECT_EQ(value("B"), u"3");
  EXPECT_EQ(value("C"), u"1");
  EXPECT_EQ(value("D"), u"");
  EXPECT_EQ(value("E"), u"t");
  EXPECT_EQ(vars.back().name, "s");
  EXPECT_EQ(vars.back().size, 80);
}

// source is a std::string because many rows are put together from a shared part and their own
// text. message is searched for anywhere in the output, so a row may give just the beginning of a
// longer message.
struct ErrorCase {
  const char* name;
  std::string source;
  const char* message;
};

// Each row must fail to compile and show its message. An empty message is found in any output, so
// for such a row only the failure counts.
TEST(Symbols, NumberedErrors) {
  const std::string body = " program endprogram";
  // A wrong argument count has three numbers, depending on the order of call and definition. E1027
  // is told when a definition disagrees with the first call before it, E1022 when the call follows
  // the definition, and E1023 when the first call fits but a later one, still ahead of the
  // definition, does not. Keep that order when changing these rows, or they will test another
  // error.
  ErrorCase cases[] = {
      {"E1011", "dec var a:1, a:2; enddec" + body, "E1011 Variable already declared 'a'"},
      {"E1013", "dec var a:0; enddec" + body, "E1013 Illegal size for 'a', range is 1 to 65535"},
      {"E1015", "dec var a[1..2]:1, a[1..2]:1; enddec" + body, "E1015 Array already declared 'a'"},
      {"E1017 reversed", "dec var a[5..4]:1; enddec" + body, "E1017 Illegal array bounds for 'a[]'"},
      {"E1017 lower", "dec var a[256..300]:1; enddec" + body, "E1017 Illegal array bounds"},
      {"E1017 upper", "dec var a[0..70000]:1; enddec" + body, "E1017 Illegal array bounds"},
      {"E1019", "dec var a[0..1]:70000; enddec" + body,
       "E1019 Illegal element size for 'a[]', range is 1 to 65535"},
      {"E1035 read", "program x = y; endprogram", "E1035 Undefined identifier 'y'"},
      {"E1035 target", "program x = 1; endprogram", "E1035 Undefined variable 'x'"},
      {"E1036", "dec var x:1; enddec program x = t[1]; endprogram", "E1036 Undefined array 't[]'"},
      {"E1057", "dec const K = 1; enddec program &K; endprogram", ""},
      {"E1025", "program endprogram func length(a) endfunc",
       "E1025 length(), may not re-define a built-in function"},
      {"E1026", "program endprogram func f() endfunc func f() endfunc",
       "E1026 function already defined 'f'"},
      {"E1027", "program f(1, 2); endprogram func f(a, b, c) endfunc",
       "E1027 f() called with 2, defined with 3 arguments"},
      {"E1022", "program endprogram func f(a) endfunc func g() f(); endfunc",
       "E1022 f() called with 0, defined with 1 args"},
      {"E1023", "program f(1); f(); endprogram func f(a) endfunc",
       "E1023 f() called with 0, defined with 1 args"},
      {"E1029", "program endprogram func f(a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p,q) endfunc",
       "E1029 func f(), too many parameters, max is 16"},
      {"E1030 param", "program endprogram func f(a, a) endfunc",
       "E1030 func f(), parameter 'a' duplicated"},
      {"E1030 var", "program endprogram func f(a) dec var a:1; enddec endfunc",
       "E1030 var 'a' has same name as parameter"},
      {"E1021", "program f(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17); endprogram",
       "E1021 f() - called with 17 args, max is 16"},
      {"E1039 equal", "dec var x:1; enddec program length(x, x); endprogram",
       "E1039 length() needs 1 args, called with 2"},
      {"E1039 range", "program substr(); endprogram", "E1039 substr() needs from 2 to 3 args, called with 0"},
      {"E1037", "program break; endprogram", "E1037 'break' outside of loop"},
      {"E1038", "program continue; endprogram", "E1038 'continue' outside of loop"},
      {"E1053", "program return 1; endprogram", "E1053 'return' not in function"},
      {"E1053 signal", "program endprogram onsignal return 1; endonsignal",
       "E1053 Cannot return value from 'onsignal/onhangup'"},
      {"E1052", "program endprogram onsignal endonsignal onhangup endonhangup",
       "E1052 'onsignal/onhangup' function already defined"},
      {"E1055 goto", "program a: a: stop; endprogram", "E1055 label already defined 'a'"},
      {"E1055 jump", "program endprogram func f() label a: stop; endfunc",
       "E1055 label a: may not define label in a func"},
      {"goto label", "program goto nowhere; endprogram",
       "Label 'nowhere' used in 'goto' but not defined"},
      {"icase range", "dec var v:1; enddec program iswitch (v) icase 16: endiswitch endprogram",
       "'icase' must be in range 0 .. 15"},
      {"icase twice", "dec var v:1; enddec program iswitch (v) icase 1: icase 1: endiswitch endprogram",
       "'icase' 1 already defined"},
      {"idefault twice",
       "dec var v:1; enddec program iswitch (v) icase 1: idefault: idefault: endiswitch endprogram",
       "'idefault' already defined"},
      {"syntax", "program x = ; endprogram", "t.ks(1) : Error: Syntax error"},
      {"switch without case", "dec var v:1; enddec program switch (v) endswitch endprogram",
       "Syntax error"},
      {"E1059", "program missing(1); endprogram",
       "E1059 Function missing() not defined (missing.fun not found)"},
      {"divide by zero", "dec const Z = 1 / 0; enddec program endprogram",
       "Division by zero in constant expression"},
  };
  for (const ErrorCase& e : cases) {
    auto c = compileText(e.source, plainSettings());
    EXPECT_FALSE(c.ok) << e.name;
    EXPECT_TRUE(c.has(e.message)) << e.name << "\n" << c.messages;
  }
}

// An error about a name is told at the name's line, though the compiler
// reads the token after it (from the next line or the including file)
// before it looks the name up.
TEST(Symbols, ErrorsAreToldAtTheLineOfTheirName) {
  const std::string v = "dec var x:1; enddec program\n";
  ErrorCase cases[] = {
      {"statement at a line's end", "program\n  pymlog(\"a\"); oops\nendprogram\n",
       "e.ks(2) : Error: E1035 Undefined identifier 'oops'"},
      {"at the end of the file", "program\n  pymlog(\"a\"); oops", "e.ks(2) : Error: E1035 Undefined identifier 'oops'"},
      {"target of an assignment", "program\n  x =\n  1\n;\nendprogram\n", "e.ks(2) : Error: E1035 Undefined variable 'x'"},
      {"target of an update", "program\n  x +=\n  1;\nendprogram\n", "e.ks(2) : Error: E1035 Undefined variable 'x'"},
      {"read", "dec var x:1; enddec program\n  x = 1 + y\n  ;\nendprogram\n",
       "e.ks(2) : Error: E1035 Undefined identifier 'y'"},
      {"array", "dec var x:1; enddec program\n  x = t[\n1]\n;\nendprogram\n", "e.ks(2) : Error: E1036 Undefined array 't[]'"},
      {"declared size", "dec\n  var a : 0\n  ;\nenddec program endprogram\n",
       "e.ks(2) : Error: E1013 Illegal size for 'a', range is 1 to 65535"},
      {"syntax error at the token after the name", "program\n  pymlog(\"a\"); oops\nendprogram\n",
       "e.ks(3) : Error: Syntax error"},
      // Told once the arguments, the body or the program are read.
      {"undefined function, arguments over lines", v + "  x = nofunc(1,\n  2,\n  3);\nendprogram\n",
       "e.ks(2) : Error: E1059 Function nofunc() not defined (nofunc.fun not found)"},
      {"undefined function, '(' on the next line", v + "  x = nofunc\n  (1);\nendprogram\n",
       "e.ks(2) : Error: E1059 Function nofunc() not defined"},
      {"builtin's argument count", v + "  x = length(1,\n  2);\nendprogram\n",
       "e.ks(2) : Error: E1039 length() needs 1 args, called with 2"},
      {"argument count of a defined function", "program endprogram\nfunc f(a) endfunc\nfunc g()\n  f(1,\n  2);\nendfunc\n",
       "e.ks(4) : Error: E1022 f() called with 2, defined with 1 args"},
      {"argument count of a later call", "program\n  f(1);\n  f(\n  );\nendprogram\nfunc f(a) endfunc\n",
       "e.ks(3) : Error: E1023 f() called with 0, defined with 1 args"},
      {"definition unlike the first call", "program f(1); endprogram\nfunc f(a,\n  b)\nendfunc\n",
       "e.ks(2) : Error: E1027 f() called with 1, defined with 2 arguments"},
      {"goto label", "program\n  goto nowhere;\n  stop;\nendprogram\n",
       "e.ks(2) : Error: Label 'nowhere' used in 'goto' but not defined"},
      {"goto label in a function", "program endprogram\nfunc f()\n  stop;\n  goto\n  out;\nendfunc\n",
       "e.ks(5) : Error: Label 'out' used in 'goto' but not defined"},
      {"jump label", "program\n  jump elsewhere;\n  stop;\nendprogram\n",
       "e.ks(2) : Error: Label 'elsewhere' used in 'jump' but not defined"},
      {"jump label as a value", v + "  x = label away;\nendprogram\n",
       "e.ks(2) : Error: Label 'away' used in 'jump' but not defined"},
      {"jump to a value without labels", v + "  x = 1;\n  jump : x;\n  jump : x;\nendprogram\n",
       "e.ks(3) : Error: 'jump :' used but no jump label defined"},
      // Told once the statement's end is read.
      {"return outside a function", "program\n  return 1 +\n  2;\nendprogram\n",
       "e.ks(2) : Error: E1053 'return' not in function"},
      {"return without a value outside a function", "program\n  return\n  ;\nendprogram\n",
       "e.ks(2) : Error: E1053 'return' not in function"},
      {"return of a value from onsignal", "program endprogram\nonsignal\n  return 1\n  ;\nendonsignal\n",
       "e.ks(3) : Error: E1053 Cannot return value from 'onsignal/onhangup'"},
      {"break outside a loop", "program\n  break\n  ;\nendprogram\n", "e.ks(2) : Error: E1037 'break' outside of loop"},
      {"continue outside a loop", "program\n  continue\n  ;\nendprogram\n",
       "e.ks(2) : Error: E1038 'continue' outside of loop"},
      {"iswitch variable", "program\n  iswitch (v\n  ) icase 1: endiswitch\nendprogram\n",
       "e.ks(2) : Error: E1035 Undefined variable 'v'"},
      {"constant divided by zero", "dec\n  const Z = 1 /\n  0;\nenddec program endprogram\n",
       "e.ks(2) : Error: Division by zero in constant expression"},
      {"size divided by zero", "dec\n  var y : 1\n  % 0\n  ;\nenddec program endprogram\n",
       "e.ks(3) : Error: Division by zero in constant expression"},
      // Told once the test's end is read.
      {"assignment as a test", v + "  if (x =\n  1)\n  endif\nendprogram\n",
       "e.ks(2) : Warning: W1001 '=' gives TRUE/FALSE result; should be eq/streq?"},
      {"assignment to an element as a test", "dec var a[1..2]:1; enddec program\n  while (a[1] = 1\n  ) endwhile\nendprogram\n",
       "e.ks(2) : Warning: W1001"},
      {"assignment after 'not'", v + "  x = not x =\n  1;\nendprogram\n", "e.ks(2) : Warning: W1001"},
      {"assignment after 'or'", v + "  if (x or\n  x = 2\n  ) endif\nendprogram\n", "e.ks(3) : Warning: W1001"},
  };
  // Only the message is checked, not c.ok, because the W1001 rows expect warnings and a warning
  // alone need not fail the compilation.
  for (const ErrorCase& e : cases) {
    auto c = compileText(e.source, plainSettings(), "e.ks");
    EXPECT_TRUE(c.has(e.message)) << e.name << "\n" << c.messages;
  }
}

// A function file that cannot be looked for is told of at the first call.
TEST(Symbols, FunctionFilePathTooLongIsToldAtTheFirstCall) {
  auto s = plainSettings();
  s.funDirs = {std::string(258, 'd')};
  auto c = compileText("program\n  f(1,\n  2);\nendprogram\n", s, "e.ks");
  EXPECT_TRUE(c.has("e.ks(2) : Error: FUNCDIR (" + s.funDirs[0] + ") + function name (f) too long")) << c.messages;
}

// 200 nested parentheses go deeper than the parser's stack. The count of one shows that the
// overflow ends the parsing without a trail of syntax errors behind it.
TEST(Symbols, DeepExpressionsOverflowTheParserStack) {
  std::string open(200, '('), close(200, ')');
  auto c = compileText("dec var x:1; enddec program x = " + open + "1" + close + "; endprogram",
                       plainSettings());
  EXPECT_TRUE(c.has("Error: Parser stack overflow")) << c.messages;
  EXPECT_EQ(c.errors, 1);
}

TEST(Symbols, ConstantsAsTargets) {
  auto c = compileText("dec const K = 1; enddec program *K; endprogram", plainSettings());
  // A constant's name reaches the parser as a string: no rule takes it after '*'.
  EXPECT_TRUE(c.has("Syntax error")) << c.messages;
}

// y is used twice but counted once: after the first report, the same undeclared name stays silent.
TEST(Symbols, UndeclaredNameReportedOnce) {
  auto c = compileText("dec var x:1; enddec program x = y; x = y; endprogram", plainSettings());
  EXPECT_EQ(c.errors, 1) << c.messages;
}

// Numbers start at 0, so the highest allowed number, 32766, is reached with 32767 variables. One
// more would need number 32767 and is refused. The failure texts are cut to 500 characters because
// a source this long could fill the log.
TEST(Symbols, VariableNumberLimit) {
  auto ok = compileText(manyVars(32767) + "program v32766 = 1; endprogram", plainSettings());
  EXPECT_TRUE(ok.ok) << ok.messages.substr(0, 500);
  EXPECT_EQ(ok.unit->symbols().variables().back().number, 32766);
  auto over = compileText(manyVars(32768) + "program endprogram", plainSettings());
  EXPECT_TRUE(over.has("E1012 Too many local variables, max 32766"));
}

// The same counting from 0 holds for arrays: 256 of them take the numbers 0 to 255, and the 257th
// is refused, although the message speaks of a maximum of 255.
TEST(Symbols, ArrayLimit) {
  auto ok = compileText(manyArrays(256) + "program endprogram", plainSettings());
  EXPECT_TRUE(ok.ok) << ok.messages.substr(0, 500);
  auto over = compileText(manyArrays(257) + "program endprogram", plainSettings());
  EXPECT_TRUE(over.has("E1016 Too many arrays, max 255"));
}

// Each function may declare its own v, but the two are separate variables with different numbers.
// Both are still in the list after compiling, so the end of a function does not remove its locals
// from it.
TEST(Symbols, LocalsInTwoFunctions) {
  auto c = compileText(
      "program endprogram func f() dec var v:1; enddec v = 1; endfunc "
      "func g() dec var v:1; enddec v = 2; endfunc",
      plainSettings());
  ASSERT_TRUE(c.ok) << c.messages;
  const auto& vars = c.unit->symbols().variables();
  ASSERT_EQ(vars.size(), 3u);  // __MAXSTRINGLENGTH and two v
  EXPECT_NE(vars[1].number, vars[2].number);
}

// Variables and arrays are looked up separately, and the brackets decide which is meant, so x =
// x[3] copies an element of the array into the variable. E1011 and E1015 are about two
// declarations of the same sort.
TEST(Symbols, VariableAndArrayShareAName) {
  auto c = compileText("dec var x:1; var x[1..3]:1; enddec program x = x[3]; endprogram",
                       plainSettings());
  EXPECT_TRUE(c.ok) << c.messages;
}

// Nothing reads or sets g or v. The warning must come for a variable of the main declarations as
// well as for a local of a function.
TEST(Symbols, UnusedVariablesReported) {
  auto s = plainSettings();
  s.reportUnusedVariables = true;
  auto c = compileText("dec var g:3; enddec program endprogram func f() dec var v:1; enddec endfunc",
                       s);
  EXPECT_TRUE(c.has("Warning: Variable declared but not used 'v'")) << c.messages;
  EXPECT_TRUE(c.has("Variable declared but not used 'g'")) << c.messages;
}

TEST(Symbols, ErrorLimit) {
  std::string many = "program\n";
  for (int k = 0; k < 20; ++k) many += "break;\n";
  many += "endprogram";
  auto c = compileText(many, plainSettings());
  EXPECT_TRUE(c.stopped);
  EXPECT_EQ(c.errors, 17);
  EXPECT_TRUE(c.has("t.ks(18) : Error: E1037 'break' outside of loop\n"
                    "t.ks(18) : Error: E1051 Maximum number of compilation errors reached\n"))
      << c.messages;
  std::string sixteen = "program\n";
  for (int k = 0; k < 16; ++k) sixteen += "break;\n";
  auto d = compileText(sixteen + "endprogram", plainSettings());
  // 16 errors are still within the limit, so the source is read to its end and the compilation
  // returns in the normal way.
  EXPECT_FALSE(d.stopped);
  EXPECT_EQ(d.errors, 16);
  EXPECT_FALSE(d.has("E1051"));
}

// A name alone gets the value "1", and a value may follow a colon, as in LEVEL:5. x and y are
// defined nowhere, so the E1059 for each proves that its $if part was compiled. The values are
// compared as texts, whether written "1" in quotes or as a bare 5.
TEST(Symbols, SettingsConstants) {
  auto s = plainSettings();
  s.consts = {"DEBUG", "LEVEL:5"};
  auto c = compileText("program $if(DEBUG streq \"1\") x(); $endif $if(LEVEL streq 5) y(); $endif "
                       "endprogram",
                       s);
  EXPECT_TRUE(c.has("E1059 Function x() not defined")) << c.messages;
  EXPECT_TRUE(c.has("E1059 Function y() not defined")) << c.messages;
  // Giving the same name twice is refused just like a second declaration in a source.
  s.consts = {"DEBUG", "DEBUG"};
  auto twice = compileText("program endprogram", s);
  EXPECT_TRUE(twice.has("Error: E1011 Variable already declared 'DEBUG'")) << twice.messages;
}

TEST(FunctionTables, Builtins) {
  // Pins the size of the table, so adding or removing a built-in function means changing this
  // number too.
  EXPECT_EQ(BuiltinTable::rows().size(), 787u);
  const BuiltinRow* length = BuiltinTable::find("length");
  ASSERT_NE(length, nullptr);
  EXPECT_EQ(length->number, 3);
  EXPECT_EQ(length->lowest, 1);
  EXPECT_EQ(length->highest, 1);
  // Two names may share one function number, so a number does not lead back to a single name.
  EXPECT_EQ(BuiltinTable::find("t1_dial")->number, BuiltinTable::find("DTI_dial")->number);
  EXPECT_EQ(BuiltinTable::find("TrunkTransferBlind")->number, 557);
  // The lookup is case-sensitive: "length" is found, "Length" is not.
  EXPECT_EQ(BuiltinTable::find("Length"), nullptr);
}

TEST(FunctionTables, PluginRows) {
  // Two running sums modulo 255 make up the value. For "abc" the first goes 97, 195, 294 - 255 =
  // 39, and the second adds these up as 97, 292 - 255 = 37, 37 + 39 = 76. With 76 = 0x4C as the
  // high byte and 39 = 0x27 as the low one, the result is 0x4C27.
  EXPECT_EQ(nameChecksum("abc"), 0x4C27);
  PluginTable t;
  EXPECT_TRUE(t.add(2, "plug_a", nameChecksum("plug_a")));
  EXPECT_TRUE(t.add(PluginTable::kVarArgs, "plug_b", nameChecksum("plug_b")));
  // find gives the position in the order of adding, from 0, so the second row is 1. An unknown
  // name gives -1, which must be ruled out before the result is used as an index.
  EXPECT_EQ(t.find("plug_b"), 1);
  EXPECT_EQ(t.find("plug_c"), -1);
}

}  // namespace
}  // namespace qelc
