/*
 * Pins down the opcode table: the length of each instruction, its name, and the flags that say how
 * it may be run. The tests ask the lookup functions about code numbers and compare the answers
 * with lists written out here, so that an edit to the table has to be matched by a deliberate edit
 * in this file. Instructions whose length depends on their operands are measured on small
 * hand-made byte sequences, including ones that end too early.
 */
#include "kx/instruction.h"
#include "kx/opcodes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Lengths of the fixed-size instructions, by code, as the reader walks them.
TEST(KxOpcodes, FixedLengthsMatchTheReaderTable) {
  struct Group { unsigned length; std::vector<unsigned> codes; };
  // Lengths include the opcode byte. Code 67 has 37 because it carries a 2-byte operand and a
  // table of 17 words: 1 + 2 + 34.
  const std::vector<Group> groups = {
      {1, {9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 25, 32, 33, 34, 35, 37, 46,
           47, 51, 77, 78, 80}},
      {2, {2, 3, 26, 39, 40, 41, 42, 44, 45, 59, 61, 63, 64, 72}},
      {3, {23, 24, 27, 28, 29, 31, 38, 52, 53, 54, 55, 56, 57, 58, 60, 62}},
      {4, {30, 66, 79}},
      {5, {49, 65, 68, 73, 74, 76}},
      {6, {7}},
      {37, {67}},
  };
  unsigned seen = 0;
  for (const auto& g : groups)
    for (unsigned c : g.codes) {
      EXPECT_EQ(kx::FixedLength(c), g.length) << "code " << c;
      ++seen;
    }
  // Numbers without an instruction: gaps inside the table, then 81 and 200 beyond its end.
  for (unsigned c : {0u, 4u, 5u, 6u, 8u, 36u, 43u, 81u, 200u}) {
    EXPECT_FALSE(kx::IsValidOpcode(c)) << c;
    ++seen;
  }
  // Valid codes for which 0 means "no fixed length": a reader must work out the length from the
  // operands and must not advance by this value.
  for (unsigned c : {1u, 48u, 50u, 69u, 70u, 71u, 75u}) {
    EXPECT_TRUE(kx::IsValidOpcode(c));
    EXPECT_EQ(kx::FixedLength(c), 0u) << c;
    ++seen;
  }
  // The table covers codes 0 to 80, which is 81 numbers, and the two beyond it make 83. The total
  // catches a code that is forgotten in the lists above.
  EXPECT_EQ(seen, 81u + 2u);
}

TEST(KxOpcodes, NamesFollowTheEngineNameTable) {
  EXPECT_EQ(kx::OpcodeName(1), "push");
  EXPECT_EQ(kx::OpcodeName(49), "line");
  EXPECT_EQ(kx::OpcodeName(68), "line");
  EXPECT_EQ(kx::OpcodeName(79), "calltsrw");
  EXPECT_EQ(kx::OpcodeName(43), "?43?");
  // OpcodeName gives the generic text for 80 although the code is valid and its table entry is
  // named "mod", so the two sources of names are not interchangeable.
  EXPECT_EQ(kx::OpcodeName(80), "?opcode?");
  EXPECT_EQ(kx::OpcodeName(255), "?opcode?");
  EXPECT_EQ(kx::kOpcodes[80].name, "mod");
  for (unsigned c = 0; c <= kx::kMaxOpcode; ++c) EXPECT_FALSE(kx::kOpcodes[c].effect.empty()) << c;
  EXPECT_EQ(kx::kOpcodes[35].effect, "stop the task");
}

// Codes whose run can reach beyond the task (builtins, plug-ins, objects,
// events, stop and restart) must not be marked as touching only their task:
// the engine would run on without looking at the other tasks.
TEST(KxOpcodes, OwnTaskFlagLeavesOutWhatReachesOtherTasks) {
  using kx::Op;
  for (Op op : {Op::Builtin, Op::BuiltinX, Op::CallTsr, Op::CallTsrW, Op::PropPut, Op::PropGet, Op::Method,
                Op::RetEvt, Op::AssObj, Op::DoEvent, Op::WaitEvent, Op::Stop, Op::Restart, Op::RetSig,
                Op::EndFile, Op::JumpTab, Op::Line2})
    EXPECT_FALSE(kx::RunsOwnTaskOnly(kx::Code(op))) << kx::OpcodeName(kx::Code(op));
  for (Op op : {Op::Push, Op::PushVar, Op::FarCall, Op::Ass, Op::JFalse, Op::PushArr, Op::ArrAss, Op::RetV, Op::Mod})
    EXPECT_TRUE(kx::RunsOwnTaskOnly(kx::Code(op))) << kx::OpcodeName(kx::Code(op));
  for (unsigned c = 0; c <= kx::kMaxOpcode; ++c)
    if (kx::RunsOwnTaskOnly(c)) {
      EXPECT_TRUE(kx::kOpcodes[c].flags & kx::kExecutes) << c;
    }
  // One past the last entry must give false and not read beyond the table.
  EXPECT_FALSE(kx::RunsOwnTaskOnly(kx::kMaxOpcode + 1));
}

// Appends the text as 16-bit little-endian characters with a 16-bit NUL. The high byte is set to
// 0, so only ASCII comes out right.
std::vector<std::uint8_t> Text(std::vector<std::uint8_t> head, const char* ascii) {
  for (const char* p = ascii; *p; ++p) {
    head.push_back(static_cast<std::uint8_t>(*p));
    head.push_back(0);
  }
  head.push_back(0);
  head.push_back(0);
  return head;
}

TEST(KxOpcodes, VariableLengthsAndTruncation) {
  struct Case { std::vector<std::uint8_t> code; std::size_t length; };
  // A length of 0 means that no complete instruction is there. Text takes two bytes per character
  // and its NUL: code 50 with "x.ks" has 5 + 8 + 2 = 15. Code 75 has a 2-byte count and 4 bytes
  // per entry, so two entries need 1 + 2 + 8 = 11, and the same count with only one entry gives 0.
  const std::vector<Case> cases = {
      {Text({1}, "ab"), 7},
      {Text({48}, ""), 3},
      {Text({50, 1, 0, 0, 0}, "x.ks"), 15},
      {Text({1}, "ab"), 7},
      {{69, 0, 0, 1, 0, 0, 0, 8, 0, 2, 0, 2, 0, 2, 0, 8, 0, 3, 0}, 19},
      {{70, 0, 0, 1, 0, 0, 0, 8, 0, 1, 0, 1, 0, 1, 0, 0xFF, 0xFF, 8, 0}, 19},
      {{75, 2, 0, 1, 0, 0, 0, 2, 0, 0, 0}, 11},
      {{1, 'a', 0}, 0},                          // text without its NUL
      {{7, 0, 0, 0}, 0},                         // farcall cut short
      {{75, 2, 0, 1, 0, 0, 0}, 0},               // table shorter than its count
      {{69, 0, 0, 1, 0, 0, 0, 8, 0, 0xFF, 0xFF, 0, 0, 0, 0}, 0},  // negative count
      {{36}, 0},
  };
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(kx::InstructionLength(cases[i].code.data(), cases[i].code.size(), 0),
              cases[i].length) << "case " << i;
}

}  // namespace
