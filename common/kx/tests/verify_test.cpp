/*
 * Each test builds a small bytecode program, spoils one detail of it and compares the verifier's
 * exact message with the expected one. A VerifiedProgram holds the parts that vary; Verify writes
 * them through one CKxFile, reopens the file through a second and hands that to kx::VerifyProgram,
 * so the writer and the reader are exercised as well. The fixture gives each test its own
 * temporary directory. The expected messages depend on byte offsets in kVerifyCode, so a change to
 * that array moves nearly every number in the table of cases.
 */
#include "kx/instruction.h"
#include "kx/kxfile.h"
#include "kx/verify.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>

namespace fs = std::filesystem;

namespace {

// pushvar 0; builtin 1,10; calltsr 0,3; jfalse @14; jump @0; assobj 0,0; endf; endfile
const std::vector<std::uint8_t> kVerifyCode = {2, 0, 31, 1, 10, 52, 0, 3, 29, 5, 0, 27, 0xF4, 0xFF,
                                         73, 0, 0, 0, 0, 37, 51};

// The defaults describe a program that passes; a case changes only what it is about, so the
// verifier has one thing to object to.
struct VerifiedProgram {
  std::vector<std::uint8_t> code = kVerifyCode;
  std::uint32_t onSignal = 0;
  std::uint16_t stackDepth = 64;
  std::vector<std::uint8_t> arrayDesc;  // {elem, lower, upper} when non-empty
  std::uint32_t eventOffset = 0;
};

class VerifyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X's in place with the name it made.
    char tmpl[] = "/tmp/kx_verify_test.XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Writes the program and verifies it; "" when it passes, else the message.
  std::string Verify(const VerifiedProgram& p, kx::VerifyLimits limits = {20, 4}) {
    // The loop over the cases calls this repeatedly in one directory, so Create has to cope with
    // the file left by the call before.
    std::string path = (dir_ / "v.kx").string();
    CKxFile w;
    kx::KxHeader h;
    h.stackDepth = p.stackDepth;
    h.onSignal = p.onSignal;
    h.longestString = 127;
    // EXPECT is used throughout because gtest's ASSERT macros need a function returning void. The
    // single AddVar makes 0 the only valid variable index, hence "variable 1 ... out of range
    // (1)".
    EXPECT_TRUE(w.Create(path) && w.SetHeaderFields(h) && w.AddVar(5));
    if (!p.arrayDesc.empty()) {
      EXPECT_TRUE(w.AddArray(p.arrayDesc[0], p.arrayDesc[1], p.arrayDesc[2]));
    }
    EXPECT_TRUE(w.AppendCodeBlock(p.code.data(), p.code.size()));
    // The only object, so index 0 is valid and 1 is the first that is refused.
    EXPECT_TRUE(w.AddObject(kx::MakeObject(u"o", kx::Guid{}, true, kx::Guid{})));
    EXPECT_TRUE(w.AddEvent(0, 0, 1, p.eventOffset));
    // The file has to be complete on disk before the second CKxFile reads it.
    EXPECT_TRUE(w.Close());
    CKxFile r;
    EXPECT_TRUE(r.Open(path)) << r.GetLastErrorText();
    std::string error;
    return kx::VerifyProgram(r, limits, error) ? std::string() : error;
  }

  fs::path dir_;
};

TEST_F(VerifyTest, AcceptsAWellFormedProgram) {
  EXPECT_EQ(Verify(VerifiedProgram{}), "");
  // With empty limits the builtin and plug-in numbers in the code must still be accepted.
  EXPECT_EQ(Verify(VerifiedProgram{}, {}), "");  // no limits given
}

TEST_F(VerifyTest, RefusesWhatTheInterpreterWouldTrustBlindly) {
  struct Case {
    const char* what;
    std::function<void(VerifiedProgram&)> spoil;
    const char* error;
  };
  // Overwrites bytes from offset 'at' without growing the code, so the range must fit in it. The
  // inner lambda captures by copy, since it runs after 'at' and 'bytes' have gone out of scope.
  auto set = [](std::size_t at, std::vector<std::uint8_t> bytes) {
    return [=](VerifiedProgram& p) { std::copy(bytes.begin(), bytes.end(), p.code.begin() + at); };
  };
  // Relative jumps count from their operand, not from the opcode. The jfalse at 8 has its operand
  // at 9, so 5 leads to 14 and the spoiled 4 to 13, inside the jump at 11. That jump's operand at
  // 12 becomes 0xFFF0, or -16, which gives -4. The jlabel and jumptab targets are absolute offsets
  // instead.
  const std::vector<Case> cases = {
      {"variable", set(1, {1}), "Verify: variable 1 at 0 out of range (1)"},
      {"builtin", set(4, {20}), "Verify: builtin 20 at 2 out of range (20)"},
      {"plug-in", set(7, {4}), "Verify: plug-in function 4 at 5 out of range (4)"},
      {"jump into an instruction", set(9, {4}), "Verify: jump target 13 of jfalse at 8"},
      {"jump before the code", set(12, {0xF0}), "Verify: jump target -4 of jump at 11"},
      {"object", set(15, {1}), "Verify: object 1 at 14 out of range (1)"},
      {"invalid opcode", set(19, {36}), "Verify: invalid instruction 36 at 19"},
      {"no endfile", set(20, {37}), "Verify: code does not end with endfile"},
      {"array", [](VerifiedProgram& p) { p.code[0] = 44; }, "Verify: array 0 at 0 out of range (0)"},
      {"array bounds", [](VerifiedProgram& p) { p.arrayDesc = {1, 5, 4}; },
       "Verify: array 0 has element size 1 and bounds 5..4"},
      {"onsignal", [](VerifiedProgram& p) { p.onSignal = 3; }, "Verify: onsignal offset 3"},
      {"event", [](VerifiedProgram& p) { p.eventOffset = 21; }, "Verify: event 0 (object 0, offset 21)"},
      {"stack depth", [](VerifiedProgram& p) { p.stackDepth = 0; }, "Verify: stack depth 0"},
      {"undefined jump label",
       [](VerifiedProgram& p) { p.code = {65, 0xFF, 0xFF, 0xFF, 0xFF, 51}; },
       "Verify: jump target 4294967295 of jlabel at 0"},
      {"jumpind without a table",
       [](VerifiedProgram& p) { p.code = {74, 5, 0, 0, 0, 51}; },
       "Verify: jumpind at 0 does not point at a jump table"},
      {"jumptab entry",
       [](VerifiedProgram& p) { p.code = {74, 6, 0, 0, 0, 34, 75, 1, 0, 2, 0, 0, 0, 51}; },
       "Verify: jump target 2 of jumptab at 6"},
      {"iswitch default",
       [](VerifiedProgram& p) {
         p.code = {67, 0, 0};
         for (int i = 0; i < 17; ++i) p.code.insert(p.code.end(), {0, 0});
         p.code.push_back(51);
         // Entry 16, after sixteen others of two bytes each, lies at offset 35. Its 36 counts from
         // offset 3, where the entries start, and gives the 39 in the message; the code is 38
         // bytes long.
         p.code[3 + 2 * 16] = 36;  // default: one past the end
       },
       "Verify: jump target 39 of iswitch at 0"},
      {"propget target object",
       [](VerifiedProgram& p) {
         // The object index under test is the two bytes at 15, just before endfile. The accepted
         // variant below puts 0xFFFF there.
         p.code = {70, 0, 0, 1, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 1, 0, 51};
       },
       "Verify: object 1 at 0 out of range (1)"},
  };
  for (const auto& c : cases) {
    // A fresh program each time, so one case's damage doesn't reach the next.
    VerifiedProgram p;
    c.spoil(p);
    EXPECT_EQ(Verify(p), c.error) << c.what;
  }
  VerifiedProgram ok;
  // The same layout as the refused jumptab case, but the table's one entry is 0, the start of an
  // instruction, where 2 fell inside the jumpind.
  ok.code = {74, 6, 0, 0, 0, 34, 75, 1, 0, 0, 0, 0, 0, 51};
  EXPECT_EQ(Verify(ok), "") << "jumpind to a table of valid labels";
  ok.code = {70, 0, 0, 1, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 51};
  EXPECT_EQ(Verify(ok), "") << "propget without target object";
}

}  // namespace
