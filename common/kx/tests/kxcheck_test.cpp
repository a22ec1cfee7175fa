// Runs the independent checker over programs written by CKxFile.
#include "code_builder.h"
#include "kx/disasm.h"
#include "kx/instruction.h"
#include "kx/kxfile.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

// status is the exit code of the checker, or -1 if it could not be started or did not exit
// normally. out holds both output streams, as the command joins them.
struct CheckRun {
  int status;
  std::string out;
};

// Runs the checker through the shell, so args is split at blanks and may carry several paths. The
// script is looked for in the directory named by the environment variable, or in the current one
// if it is not set.
CheckRun Check(const std::string& args) {
  const char* src = std::getenv("QEL_TEST_SOURCE_DIR");
  std::string cmd = std::string("python3 ") + (src ? src : ".") + "/kxcheck.py " + args + " 2>&1";
  CheckRun r{-1, {}};
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int st = ::pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

using kxtest::Code;

// A program of 111 bytes that exercises many operand forms. The numbers at the right are code
// offsets; they appear again in the jump operands, in kListing and in the damage cases, so a
// change in length means updating all of them.
std::vector<std::uint8_t> CheckedProgram() {
  Code c;
  // Relative operands are written as target minus field position: the jfalse at 17 has its field
  // at 18 and stores 98 - 18 = 80. The jump back to 5 stores 5 - 28 = -23 as a 16-bit word.
  c.op(49).d(3)                                   // 0 line 3
      .op(1).text("a\"b")                         // 5
      .op(53).w(1)                                // 14 pushvarw 1
      .op(29).w(98 - 18)                          // 17 jfalse @98
      .op(7).b(2).d(99)                           // 20 farcall 2, @99
      .op(34)                                     // 26 pop
      .op(27).w(static_cast<std::uint16_t>(5 - 28));  // 27 jump @5
  c.op(67).w(0);                                  // 30 iswitch 0, table at 33
  // Of the 17 entries, number 3 leads to 67 and the last, the default, to 90; the rest are 0 and
  // unused. The table takes 34 bytes from 33, so the next instruction is at 67.
  for (int i = 0; i < 17; ++i) c.w(i == 3 ? 67 - 33 : i == 16 ? 90 - 33 : 0);
  // The words 2 and 1 after the object number form the dispid, low word first, which the listing
  // shows as 0x00010002.
  c.op(66).b(1).w(300)                            // 67 builtinx
      .op(70).w(0).w(2).w(1).w(8).w(1).w(1).w(1).w(0xFFFF).w(8)  // 71 propget
      .op(44).b(0)                                // 90 pusharr 0
      .op(74).d(103)                              // 92 jumpind @103
      .op(80)                                     // 97 mod
      .op(37)                                     // 98 endf
      .op(3).b(0)                                 // 99 pusharg 0
      .op(33)                                     // 101 retv
      .op(37)                                     // 102 endf
      .op(75).w(1).d(14)                          // 103 jumptab
      .op(51);                                    // 110 endfile
  return c.bytes;
}

// Shared by the library test and the checker test, so the two disassemblers are held to the same
// text without being compared directly.
const char* kListing =
    "     0 line 3\n"
    "     5 push \"a\\\"b\"\n"
    "    14 pushvarw 1\n"
    "    17 jfalse @98\n"
    "    20 farcall 2, @99\n"
    "    26 pop\n"
    "    27 jump @5\n"
    "    30 iswitch 0, [3:@67] default:@90\n"
    "    67 builtinx 1, 300\n"
    "    71 propget obj 0, dispid 0x00010002, type 8, args 1/1/1, target -, types (8)\n"
    "    90 pusharr 0\n"
    "    92 jumpind @103\n"
    "    97 mod\n"
    "    98 endf\n"
    "    99 pusharg 0\n"
    "   101 retv\n"
    "   102 endf\n"
    "   103 jumptab 1: @14\n"
    "   110 endfile\n";

// The library's listing and the checker's agree on the same code.
TEST(KxDisasm, ListsLikeTheChecker) {
  const auto code = CheckedProgram();
  EXPECT_EQ(kx::Disassemble(code.data(), code.size()), kListing);
  // 36 is no valid opcode. The listing marks it and ends there, so the pop behind it must not
  // appear.
  std::vector<std::uint8_t> bad = {34, 36, 34};
  EXPECT_EQ(kx::Disassemble(bad.data(), bad.size()), "     0 pop\n     1 ?? 36\n");
  // Starts at a wrong value so that the test proves n is written.
  std::size_t n = 9;
  EXPECT_EQ(kx::DisassembleOne(bad.data(), 1, 0, &n), "     0 pop");
  EXPECT_EQ(n, 1u);
  // Opcode 1 with the units 0x00E9 and a backslash: the first is listed as an escape, the second
  // doubled.
  const std::uint8_t text[] = {1, 0xE9, 0, '\\', 0, 0, 0};
  EXPECT_EQ(kx::DisassembleOne(text, sizeof text, 0, &n), "     0 push \"\\u00E9\\\\\"");
  // One byte less cuts the terminator in half, and the instruction counts as invalid: no text and
  // a length of 0.
  EXPECT_EQ(kx::DisassembleOne(text, sizeof text - 1, 0, &n), "");
  EXPECT_EQ(n, 0u);
}

// Gives each test its own temporary directory with an intact program in it, and removes the
// directory afterwards.
class KxCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/kxcheck_test.XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    path_ = (dir_ / "p.kx").string();
    Write(CheckedProgram());
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Writes code together with tables that fit CheckedProgram: two variables, one array, one
  // object, and a function and an event that both start at offset 99.
  void Write(const std::vector<std::uint8_t>& code) {
    CKxFile w;
    ASSERT_TRUE(w.Create(path_));
    kx::KxHeader h;
    // A text of n characters is counted as n + 1 units of two bytes: 22 for the variable of 10, 42
    // for the one of 20, and 36 for three elements of 5. The sum is 100.
    h.dataSize = 2 * 11 + 2 * 21 + 2 * 6 * 3;
    // The bounds 1 to 3 of the array below make three elements.
    h.arrayElemsLow = 3;
    h.longestString = 127;
    h.stackDepth = 64;
    ASSERT_TRUE(w.SetHeaderFields(h));
    ASSERT_TRUE(w.AddVar(10) && w.AddVar(20) && w.AddArray(5, 1, 3));
    ASSERT_TRUE(w.AppendCodeBlock(code.data(), code.size()));
    ASSERT_TRUE(w.AddLib(kx::MakeLibEntry(u"plug", u"2.0")));
    ASSERT_TRUE(w.SetCurrDir(u"/src"));
    ASSERT_TRUE(w.AddVarInfo(u"a", 0, 10, 0) && w.AddVarInfo(u"b", 1, 20, 1));
    ASSERT_TRUE(w.AddArrayInfo(u"arr", 0, 5, 1, 3, 0));
    ASSERT_TRUE(w.AddFuncInfo(u"program", 0, 0, 0, 0, 1) && w.AddFuncInfo(u"f", 1, 99, 1, 0, 9));
    ASSERT_TRUE(w.AddFileInfo(u"main.ks", 0));
    ASSERT_TRUE(w.AddObject(kx::MakeObject(u"obj", kx::Guid{1}, true, kx::Guid{2})));
    ASSERT_TRUE(w.AddEvent(0, 1, 7, 99));
    ASSERT_TRUE(w.Close()) << w.GetLastErrorText();
  }
  std::vector<std::uint8_t> Bytes() const {
    std::ifstream f(path_, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  }
  void Save(const std::string& path, const std::vector<std::uint8_t>& bytes) const {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
  }

  fs::path dir_;
  std::string path_;
};

TEST_F(KxCheckTest, AcceptsAndListsAProgramWrittenByCKxFile) {
  CheckRun r = Check("--list " + path_);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, kListing);
  CheckRun t = Check("--tables " + path_);
  EXPECT_EQ(t.status, 0) << t.out;
  EXPECT_NE(t.out.find("symfunc 1 \"f\" @99 params=1 file=0 line=9"), std::string::npos) << t.out;
  EXPECT_NE(t.out.find("lib 0 \"plug\" \"2.0\""), std::string::npos) << t.out;
  // The library has to accept the same file, so that checker and loader agree on it.
  CKxFile k;
  EXPECT_TRUE(k.Open(path_)) << k.GetLastErrorText();
}

TEST_F(KxCheckTest, RefusesDamagedPrograms) {
  // Start of the code in the file: 48 bytes of header, two variables of 2 bytes and one array
  // entry of 5, which makes 57.
  const std::size_t code = 48 + 4 + 5;
  // One way to damage the file, with the text that the checker must report for it. The offsets are
  // tied to CheckedProgram: code + 18 is the low byte of the jfalse operand, and adding 2 moves
  // the target from 98 to 100, inside the pusharg at 99. The data area of 99 is one byte short of
  // the 100 needed.
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> spoil;
    const char* problem;
  };
  const std::vector<Case> cases = {
      {"truncated", [](auto& v) { v.pop_back(); }, "the file has 491"},
      {"bad magic", [](auto& v) { v[0] = 0; }, "bad magic"},
      {"variable out of range", [&](auto& v) { v[code + 15] = 2; }, "variable 2 at 14"},
      {"jump into an instruction", [&](auto& v) { v[code + 18] += 2; }, "target @100 of jfalse"},
      {"data area", [](auto& v) { kx::WriteU32(v.data() + 4, 99); }, "data area 99"},
      {"invalid opcode", [&](auto& v) { v[code + 26] = 36; }, "invalid opcode 36 at 26"},
  };
  // One checker run over all damaged copies and the intact program.
  const auto good = Bytes();
  std::string files = path_;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // A fresh copy for each case, so that the damages do not add up.
    auto bytes = good;
    cases[i].spoil(bytes);
    std::string name = (dir_ / ("bad" + std::to_string(i) + ".kx")).string();
    Save(name, bytes);
    files += " " + name;
  }
  CheckRun r = Check(files);
  EXPECT_EQ(r.status, 1) << r.out;
  // The intact program is part of the run as well, and no message may start with its path.
  EXPECT_EQ(r.out.find(path_ + ":"), std::string::npos) << r.out;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::string line = (dir_ / ("bad" + std::to_string(i) + ".kx")).string() + ": ";
    std::size_t at = r.out.find(line);
    ASSERT_NE(at, std::string::npos) << cases[i].what << ": " << r.out;
    // Takes just the line that belongs to this file, so a message about another copy cannot
    // satisfy the check.
    std::string text = r.out.substr(at, r.out.find('\n', at) - at);
    EXPECT_NE(text.find(cases[i].problem), std::string::npos) << cases[i].what << ": " << text;
  }
  // Status 2 stands for a run that could not check anything, with no file given or the file
  // missing, as opposed to 1 for problems found.
  EXPECT_EQ(Check("").status, 2);
  EXPECT_EQ(Check((dir_ / "missing.kx").string()).status, 2);
}

}  // namespace
