// The instruction formats: each opcode's operands read as many bytes as the
// instruction set says, and the operand texts of the harder layouts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "disassembler.h"
#include "kx/instruction.h"
#include "kx/opcodes.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The length always goes to a local first, so callers that only want the text can leave the
// pointer out.
std::string Format(const Bytes& code, std::size_t pos = 0, std::size_t* length = nullptr) {
  std::size_t n = 0;
  std::string text = kxdump::FormatInstruction(code.data(), code.size(), pos, &n);
  if (length) *length = n;
  return text;
}

// A valid instruction of each code: small operands, one argument type, a
// one-unit text, a jump table of two targets.
Bytes Sample(unsigned code) {
  Bytes b{std::uint8_t(code)};
  for (kx::Operand o : kx::kOpcodes[code].operands) {
    switch (o) {
      // One 16-bit unit, low byte first, and the two zero bytes that end the text.
      case kx::Operand::Text: b.insert(b.end(), {'a', 0, 0, 0}); break;
      // Three leading operands (1, 2 and 3), a count of one argument, the range 1..1 and the one
      // argument type, 8.
      case kx::Operand::ObjectCall: b.insert(b.end(), {1, 0, 2, 0, 0, 0, 3, 0, 1, 0, 1, 0, 1, 0, 8, 0}); break;
      // As for a call, with one more word, 0xFFFF, between the range and the argument types.
      case kx::Operand::ObjectGet: b.insert(b.end(), {1, 0, 2, 0, 0, 0, 3, 0, 1, 0, 1, 0, 1, 0, 0xFF, 0xFF, 8, 0}); break;
      // The count 2 as a word, then two targets of four bytes each.
      case kx::Operand::JumpTable: b.insert(b.end(), {2, 0, 1, 0, 0, 0, 2, 0, 0, 0}); break;
      // Adds as many bytes of value 1 as the operand is wide.
      default: b.insert(b.end(), kx::OperandSize(o), 1); break;
    }
  }
  return b;
}

TEST(Disassembler, EveryOpcodeIsNamedAndTakesItsInstructionLength) {
  for (unsigned code = 0; code <= kx::kMaxOpcode; ++code) {
    // The code numbers have gaps, which have no table entry worth sampling.
    if (!kx::IsValidOpcode(code)) continue;
    Bytes b = Sample(code);
    std::size_t length = 0;
    std::string text = Format(b, 0, &length);
    // Two separate routines measure the same bytes; a listing would drift out of step if they
    // disagreed.
    EXPECT_EQ(length, kx::InstructionLength(b.data(), b.size(), 0)) << code;
    // A match at position 0 means that the text starts with the opcode's name.
    EXPECT_EQ(text.rfind(std::string(kx::kOpcodes[code].name), 0), 0u) << code << " " << text;
  }
  std::size_t length = 0;
  EXPECT_EQ(Format({200}, 0, &length), "?opcode?  ");
  // An unknown code takes one byte, so a walk can still move forward.
  EXPECT_EQ(length, 1u);
}

TEST(Disassembler, OperandTexts) {
  // A jump counts from its own distance word. In "jump back" the opcode is at 3 and the word at 4
  // holds 0xFFFC, or -4, which gives 0. In "jump ahead" the word is at 1, so 1 + 0x10 = 0x11. For
  // nearcall it is at 2, which gives 0x12.
  const struct { const char* what; Bytes code; std::size_t pos; const char* text; } cases[] = {
      {"jump back", {0, 0, 0, 27, 0xFC, 0xFF}, 3, "jump      0x00000000"},
      {"jump ahead", {27, 0x10, 0x00}, 0, "jump      0x00000011"},
      {"nearcall counts from its second operand", {30, 2, 0x10, 0}, 0, "nearcall  2,0x00000012"},
      {"builtin by name", {31, 1, 3}, 0, "builtin   1,3   length()"},
      {"farcall", {7, 2, 0x34, 0x12, 0, 0}, 0, "farcall   2,0x00001234"},
      {"push text", {1, 'h', 0, 'i', 0, 0, 0}, 0, "push      \"hi\""},
      {"popfile", {50, 9, 0, 0, 0, 'f', 0, 0, 0}, 0, "popfile   9,\"f\""},
      {"propget", {70, 1, 0, 2, 0, 0, 0, 3, 0, 2, 0, 1, 0, 2, 0, 5, 0, 8, 0, 9, 0}, 0,
       "propget   1,[0x00000002],3,2,1..2=5,8,9"},
      {"jumptab", {75, 2, 0, 0x10, 0, 0, 0, 0x20, 0, 0, 0}, 0, "jumptab   2[0x00000010,0x00000020"},
  };
  for (const auto& c : cases) EXPECT_EQ(Format(c.code, c.pos), c.text) << c.what;
}

TEST(Disassembler, SwitchTableShowsSetEntriesAndTheDefault) {
  Bytes code{67, 4, 0};
  // Sixteen entries and then the default, all zero but two. Targets count from the table's start
  // at 3, so entry 2 gives 0x40 + 3 = 0x43 and the default 0x50 + 3 = 0x53.
  for (unsigned i = 0; i < 17; ++i) code.insert(code.end(), {std::uint8_t(i == 2 ? 0x40 : i == 16 ? 0x50 : 0), 0});
  EXPECT_EQ(Format(code), "iswitch   4   0x0040(0x00000043),D=0x0050(0x00000053)");
}

TEST(Disassembler, LongTextIsCutWithAMark) {
  Bytes code{1};
  for (int i = 0; i < 100; ++i) code.insert(code.end(), {'x', 0});
  code.insert(code.end(), {0, 0});
  std::size_t length = 0;
  std::string text = Format(code, 0, &length);
  EXPECT_EQ(text.size(), 79u);
  EXPECT_EQ(text.back(), '$');
  // Only the text is cut, to 79 characters with the mark. The length still covers all 203 bytes:
  // the opcode, 200 of text and the ending zero unit.
  EXPECT_EQ(length, code.size());
}

TEST(Disassembler, OperandsPastTheEndReadAsZero) {
  std::size_t length = 0;
  EXPECT_EQ(Format({1, 'a', 0}, 0, &length), "push      \"a\"");
  // The ending unit is counted although the code has only three bytes: 1 + 2 + 2 = 5. A caller
  // must expect a length that runs past the end.
  EXPECT_EQ(length, 5u);
  // The count promises 65535 targets and none are there, so just the start of the text is
  // compared.
  EXPECT_EQ(Format({75, 0xFF, 0xFF}, 0, &length).substr(0, 16), "jumptab   65535[");
}

}  // namespace
