/*
 * Writes the small compiled program that the debugger tests run on and records the calls meant for
 * the server. ProgramDir owns a temporary directory and puts the program there with its code,
 * symbols and one source file. The line marks in the code are what ties source lines to offsets,
 * so tests can stop only on marked lines. RecordingCalls answers value reads from a table that the
 * tests fill.
 */
#include "debugwin_fixture.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>

#include "kx/kxfile.h"

namespace fs = std::filesystem;

namespace dwtest {
namespace {

// Builds the code bytes by chained calls. Numbers go low byte first, so mark(7) adds kLine and
// then 7, 0, 0, 0, five bytes in all.
class Code {
 public:
  Code& b(std::uint8_t v) { bytes.push_back(v); return *this; }
  Code& w(std::uint16_t v) { return b(v & 0xFF).b(v >> 8); }
  Code& d(std::uint32_t v) { return w(v & 0xFFFF).w(v >> 16); }
  Code& text(const char* s) {
    // Each character becomes 16 bits, with a 16-bit zero at the end. The cast keeps characters
    // above 127 from being sign-extended.
    for (; *s; ++s) w(static_cast<std::uint8_t>(*s));
    return w(0);
  }
  Code& mark(std::uint32_t line) { return b(kLine).d(line); }
  std::vector<std::uint8_t> bytes;
  static constexpr std::uint8_t kPushFile = 48, kLine = 49, kEnd = 51;
};

// The program the marks stand for, line by line.
constexpr const char* kLoopSource =
    "# count to ten\n"
    "dec\n"
    "  var i : 5, name : 20;\n"
    "enddec\n"
    "program\n"
    "  i = 0;\n"
    "  name = \"abc\";\n"
    "  while (i < 10)\n"
    "    # each round\n"
    "    pymlog(name);\n"
    "    # the next one\n"
    "    i = i + 1;\n"
    "    pymlog(i, name);\n"
    "  endwhile\n"
    "endprogram\n";

}  // namespace

ProgramDir::ProgramDir() {
  // mkdtemp writes the unique name over the X's, so this must be a writable array and not a
  // literal.
  char tmpl[] = "/tmp/debugwin_test.XXXXXX";
  EXPECT_NE(::mkdtemp(tmpl), nullptr);
  dir_ = tmpl;
}

ProgramDir::~ProgramDir() { fs::remove_all(dir_); }

std::string ProgramDir::WriteProgram(const std::string& name) const {
  Code c;
  c.b(Code::kPushFile).text("loop.ks").mark(3).mark(7).mark(12).mark(13);
  c.b(Code::kPushFile).text("inc.ks").mark(2).b(Code::kEnd);
  std::string path = (dir_ / name).string();
  CKxFile w;
  EXPECT_TRUE(w.Create(path));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(w.AddVar(8));
  EXPECT_TRUE(w.AddArray(8, 1, 10));
  EXPECT_TRUE(w.AppendCodeBlock(c.bytes.data(), c.bytes.size()));
  const std::string dir = dir_.string();
  // Widens the path byte by byte, which is right for plain ASCII names.
  EXPECT_TRUE(w.SetCurrDir(std::u16string(dir.begin(), dir.end())));
  EXPECT_TRUE(w.AddVarInfo(u"i", kVarI, 8, kProgramBody));
  EXPECT_TRUE(w.AddVarInfo(u"name", kVarName, 8, kProgramBody));
  EXPECT_TRUE(w.AddVarInfo(u"n", kVarN, 8, kFuncF));
  EXPECT_TRUE(w.AddArrayInfo(u"arr", kArr, 8, 1, 10, kProgramBody));
  EXPECT_TRUE(w.AddFuncInfo(u"program", kProgramBody, 0, 0, kLoop, 1));
  EXPECT_TRUE(w.AddFuncInfo(u"f", kFuncF, kFuncFOffset, 0, kInc, 2));
  EXPECT_TRUE(w.AddFileInfo(u"loop.ks", kLoop));
  EXPECT_TRUE(w.AddFileInfo(u"inc.ks", kInc));
  EXPECT_TRUE(w.Close()) << w.GetLastErrorText();
  // Only loop.ks gets a source on disk; inc.ks exists in the symbols alone.
  std::ofstream(dir_ / "loop.ks") << kLoopSource;
  return path;
}

std::int32_t RecordingCalls::SetBreakpoint(const dbg::BreakpointSpec& spec) {
  sets.push_back(spec);
  return 0;
}

std::int32_t RecordingCalls::ClearBreakpoint(const dbg::BreakpointSpec& spec) {
  clears.push_back(spec);
  return 0;
}

std::int32_t RecordingCalls::VarValue(std::int32_t, std::int32_t var, std::u16string& text) {
  ++valueCalls;
  auto it = values.find(var);
  // An unknown variable fails with an error code and leaves the text alone, but the call is still
  // counted.
  if (it == values.end()) return dbg::kDbgNoServer;
  text = it->second;
  return 0;
}

std::int32_t RecordingCalls::ArrayValue(std::int32_t, std::int32_t, std::int32_t index, std::u16string& text) {
  ++valueCalls;
  // The value is the last digit of the index, so element 7 reads "7" and element 10 reads "0".
  text = std::u16string(1, static_cast<char16_t>(u'0' + index % 10));
  return 0;
}

}  // namespace dwtest
