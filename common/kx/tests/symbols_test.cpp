/*
 * Checks the debugging lookups of CKxFile: from code offset to source line and back, from a return
 * address to its call, and by name or number for variables, functions and files. Each test has the
 * fixture write a small program to disk and open it again. LoadSymbolTable then has to succeed
 * before the symbol lookups give answers. The expected offsets all come from the one
 * hand-assembled program below, so an inserted instruction shifts every number after it.
 */
#include "code_builder.h"
#include "kx/kxfile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

using kxtest::Code;

std::vector<std::uint8_t> SymbolProgram() {
  Code c;
  c.b(48).text("main.ks")  // 0
      .b(49).d(1)          // 17
      .b(7).b(0).d(44)     // 22 farcall f
      .b(34)               // 28
      .b(49).d(0)          // 29 line 0: no mark
      .b(49).d(3)          // 34
      .b(30).b(0).w(5)     // 39 nearcall @46 (no function starts there)
      .b(37)               // 43
      .b(48).text("inc.ks")  // 44
      .b(49).d(2)          // 59
      .b(32)               // 64
      .b(37)               // 65
      .b(50).d(3).text("main.ks")  // 66
      .b(68).d(5)          // 87
      .b(37)               // 92
      .b(51);              // 93
  return c.bytes;
}

class SymbolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/kx_symbols_test.XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    path_ = (dir_ / "s.kx").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  // vars: {name, number, owner}
  void Write(bool symbols, const std::vector<std::tuple<const char16_t*, int, int>>& vars) {
    const auto code = SymbolProgram();
    CKxFile w;
    ASSERT_TRUE(w.Create(path_));
    // One variable is declared per symbol, because Open rejects a symbol table whose counts differ
    // from the KX header.
    for (std::size_t i = 0; i < vars.size(); ++i) ASSERT_TRUE(w.AddVar(8));
    ASSERT_TRUE(w.AppendCodeBlock(code.data(), code.size()));
    if (symbols) {
      ASSERT_TRUE(w.SetCurrDir(u"/work"));
      for (auto [name, nr, owner] : vars)
        ASSERT_TRUE(w.AddVarInfo(name, static_cast<std::uint16_t>(nr), 8,
                                 static_cast<std::uint16_t>(owner)));
      // Functions and files are written with the higher number first, so that lookups by number
      // cannot succeed by relying on the order of the entries.
      ASSERT_TRUE(w.AddFuncInfo(u"f", 1, 44, 0, 1, 1));
      ASSERT_TRUE(w.AddFuncInfo(u"program", 0, 0, 0, 0, 1));
      ASSERT_TRUE(w.AddFileInfo(u"inc.ks", 1));
      ASSERT_TRUE(w.AddFileInfo(u"main.ks", 0));
    }
    ASSERT_TRUE(w.Close()) << w.GetLastErrorText();
    ASSERT_TRUE(kx_.Open(path_)) << kx_.GetLastErrorText();
  }

  fs::path dir_;
  std::string path_;
  CKxFile kx_;
};

TEST_F(SymbolsTest, LookupsAfterLoading) {
  Write(true, {{u"x", 1, 0}, {u"y", 0, 1}, {u"x", 2, 1}});
  ASSERT_TRUE(kx_.LoadSymbolTable()) << kx_.GetLastErrorText();
  EXPECT_EQ(kx_.GetCurrDir(), u"/work");
  ASSERT_EQ(kx_.GetNrVars(), 3);
  kx::VarSymbol v;
  // The entry for number 0 was written second, so the result shows that GetVarInfo goes by the
  // stored number and not by the position in the table.
  ASSERT_TRUE(kx_.GetVarInfo(0, v));
  EXPECT_EQ(v.name, u"y");
  EXPECT_EQ(v.func, 1);
  EXPECT_FALSE(kx_.GetVarInfo(3, v));
  EXPECT_STREQ(kx_.GetLastErrorText(), "GetVarInfo: VarNr 3 is not in range 0-2");
  kx::FuncSymbol f;
  ASSERT_TRUE(kx_.GetFuncInfo(1, f));
  EXPECT_EQ(f.name, u"f");
  EXPECT_EQ(f.offset, 44u);
  kx::FileSymbol file;
  ASSERT_TRUE(kx_.GetFileInfo(1, file));
  EXPECT_EQ(file.name, u"inc.ks");
  // Two variables are named x. Owner 1 selects number 2, while -1 names no particular owner and
  // finds number 1.
  EXPECT_EQ(kx_.FindVar(u"x", 1), 2);
  EXPECT_EQ(kx_.FindVar(u"x", -1), 1);
  EXPECT_EQ(kx_.FindVar(u"z", -1), -1);
  EXPECT_EQ(kx_.FindFunc(u"f"), 1);
  EXPECT_EQ(kx_.FindFile(u"inc.ks"), 1);
  // An offset belongs to the function that starts at or before it: 50 lies after the start of f at
  // 44, and 10 lies before it.
  EXPECT_EQ(kx_.FuncFromOffset(50), 1);
  EXPECT_EQ(kx_.FuncFromOffset(10), 0);

  ASSERT_EQ(kx_.LineMarks().size(), 4u);  // the line-0 mark is left out
  // The start value -2 is neither a valid number nor the -1 used for "none", so an output that was
  // never set stands out. fn receives a file number.
  int fn = -2, line = -2, off = -2;
  EXPECT_TRUE(kx_.OffsetToSource(59, fn, line));
  EXPECT_EQ(fn, 1);
  EXPECT_EQ(line, 2);
  EXPECT_TRUE(kx_.OffsetToSource(87, fn, line));
  EXPECT_EQ(fn, 0);  // back in main.ks after popfile
  // Only the exact offset of a line mark is accepted here; FindMark below is the call for offsets
  // in between.
  EXPECT_FALSE(kx_.OffsetToSource(60, fn, line));
  EXPECT_STREQ(kx_.GetLastErrorText(), "OffsetToSource: Invalid Offset 60");
  EXPECT_TRUE(kx_.SourceToOffset(0, 5, off));
  EXPECT_EQ(off, 87);
  EXPECT_FALSE(kx_.SourceToOffset(0, 4, off));
  EXPECT_STREQ(kx_.GetLastErrorText(), "SourceToOffset: No Line Mark for line 4");
  EXPECT_FALSE(kx_.SourceToOffset(2, 1, off));
  EXPECT_STREQ(kx_.GetLastErrorText(), "SourceToOffset: FileNr 2 is not in range 0-1");

  struct Near { std::int64_t key; int below, above; };
  // FindMark looks at the marks of all files together: 40 lies between 34 in main.ks and 59 in
  // inc.ks. A key on a mark returns it on both sides, and -1 says that there is none on that side.
  for (const Near& n : {Near{17, 17, 17}, Near{40, 34, 59}, Near{5, -1, 17}, Near{90, 87, -1}}) {
    int b = 0, a = 0;
    EXPECT_TRUE(kx_.FindMark(n.key, b, a));
    EXPECT_EQ(b, n.below) << n.key;
    EXPECT_EQ(a, n.above) << n.key;
  }
  for (const Near& n : {Near{4, 3, 5}, Near{1, 1, 1}, Near{9, 5, -1}}) {
    int b = 0, a = 0;
    EXPECT_TRUE(kx_.NearestMarks(0, static_cast<int>(n.key), b, a));
    EXPECT_EQ(b, n.below) << n.key;
    EXPECT_EQ(a, n.above) << n.key;
  }
  int b, a;
  EXPECT_FALSE(kx_.NearestMarks(0, -1, b, a));
  EXPECT_STREQ(kx_.GetLastErrorText(), "NearestMarks: Invalid LineNr -1");

  kx::CallRecord call;
  // The key is the return address, the offset just after the call: the farcall at 22 is 6 bytes
  // long, which gives 28, and the nearcall at 39 is 4 bytes long, which gives 43.
  ASSERT_TRUE(kx_.GetCallInfo(28, call));
  EXPECT_EQ(call.offset, 22u);
  EXPECT_EQ(call.func, 1);
  EXPECT_EQ(call.lastMark, 17);
  ASSERT_TRUE(kx_.GetCallInfo(43, call));
  EXPECT_EQ(call.offset, 39u);
  // 0 is also the number of "program", so this result alone does not tell an unknown target from a
  // call to that function.
  EXPECT_EQ(call.func, 0);  // target is no function start
  EXPECT_EQ(call.lastMark, 34);
  EXPECT_FALSE(kx_.GetCallInfo(29, call));
  EXPECT_STREQ(kx_.GetLastErrorText(), "GetCallInfo: Invalid Offset 29 (not found)");
  EXPECT_FALSE(kx_.GetCallInfo(500, call));
  EXPECT_STREQ(kx_.GetLastErrorText(), "GetCallInfo: Invalid Offset 500 (out of range)");

  kx_.Close();
  EXPECT_TRUE(kx_.LineMarks().empty());
  EXPECT_TRUE(kx_.Calls().empty());
  EXPECT_EQ(kx_.GetNrVars(), 0);
}

TEST_F(SymbolsTest, ProgramWithoutSymbols) {
  // The variable is still declared in the program; only its symbol entry is left out.
  Write(false, {{u"x", 0, 0}});
  EXPECT_FALSE(kx_.LoadSymbolTable());
  EXPECT_STREQ(kx_.GetLastErrorText(), "LoadSymbolTable: No Symbol Table");
  kx::VarSymbol v;
  EXPECT_FALSE(kx_.GetVarInfo(0, v));
  EXPECT_STREQ(kx_.GetLastErrorText(), "GetVarInfo: No Symbol Table");
  // The Find calls and FuncFromOffset answer -1 when there are no symbols, whereas the Get calls
  // return false and set an error text.
  EXPECT_EQ(kx_.FindVar(u"x", -1), -1);
  EXPECT_EQ(kx_.FuncFromOffset(0), -1);
  int b, a;
  EXPECT_FALSE(kx_.NearestMarks(0, 1, b, a));
  EXPECT_STREQ(kx_.GetLastErrorText(), "NearestMarks: No Symbol Table");
}

TEST_F(SymbolsTest, BadEntryNumbers) {
  // With n entries the numbers must be 0 to n-1, each used once. Two entries numbered 0 leave 1
  // unfilled, and in the last case 5 lies outside 0-1.
  Write(true, {{u"a", 0, 0}, {u"b", 0, 0}});
  EXPECT_FALSE(kx_.LoadSymbolTable());
  EXPECT_STREQ(kx_.GetLastErrorText(), "LoadSymbolTable: duplicate VarNr 0 in var table");
  kx_.Close();
  Write(true, {{u"a", 1, 0}, {u"b", 1, 0}});
  EXPECT_FALSE(kx_.LoadSymbolTable());
  EXPECT_STREQ(kx_.GetLastErrorText(), "LoadSymbolTable: duplicate VarNr 1 in var table");
  kx_.Close();
  Write(true, {{u"a", 5, 0}, {u"b", 0, 0}});
  EXPECT_FALSE(kx_.LoadSymbolTable());
  EXPECT_STREQ(kx_.GetLastErrorText(), "LoadSymbolTable: VarNr 5 is not in range 0-1");
  kx_.Close();
  CKxFile closed;
  // Without an open program the message is a read error, which differs from the one for a program
  // that merely has no symbols.
  EXPECT_FALSE(closed.LoadSymbolTable());
  EXPECT_STREQ(closed.GetLastErrorText(), "LoadSymbolTable: Read Error");
}

}  // namespace
