/*
 * Measures one instruction as its opcode byte plus the operands that kOpcodes lists for it, each
 * measured at the point where the previous one ended. Zero means failure at both levels, so a
 * caller walking the code must stop on it or it would stay in place.
 */
#include "kx/instruction.h"

#include "kx/opcodes.h"

namespace kx {
namespace {

// Bytes of a UTF-16 text with its NUL unit starting at pos; 0 when unterminated.
std::size_t TextBytes(const std::uint8_t* code, std::size_t size, std::size_t pos) {
  // Steps by whole units, so two zero bytes that belong to neighbouring units don't end the text.
  for (std::size_t p = pos; p + 1 < size; p += 2)
    if (code[p] == 0 && code[p + 1] == 0) return p + 2 - pos;
  return 0;
}

// Bytes of one operand at pos; 0 when it does not fit.
std::size_t OperandBytes(Operand o, const std::uint8_t* code, std::size_t size, std::size_t pos) {
  std::size_t n = OperandSize(o);
  switch (o) {
    case Operand::Text:
      return TextBytes(code, size, pos);
    case Operand::ObjectCall:
    case Operand::ObjectGet: {
      std::size_t fixed = o == Operand::ObjectCall ? kObjectCallFixed : kObjectGetFixed;
      if (pos + fixed > size) return 0;
      std::int16_t given = ReadI16(code + pos + kObjectArgCountAt);
      if (given < 0) return 0;
      // Each argument adds two bytes: three of them give fixed + 6.
      n = fixed + 2 * static_cast<std::size_t>(given);
      break;
    }
    case Operand::JumpTable: {
      if (pos + 2 > size) return 0;
      std::int16_t count = ReadI16(code + pos);
      if (count < 0) return 0;
      // A count of 3 gives 2 + 12 = 14 bytes.
      n = 2 + 4 * static_cast<std::size_t>(count);
      break;
    }
    default:
      break;
  }
  return pos + n <= size ? n : 0;
}

}  // namespace

std::size_t InstructionLength(const std::uint8_t* code, std::size_t size, std::size_t pos) {
  if (pos >= size || !IsValidOpcode(code[pos])) return 0;
  std::size_t at = pos + 1;
  for (Operand o : kOpcodes[code[pos]].operands) {
    if (o == Operand::None) break;
    std::size_t n = OperandBytes(o, code, size, at);
    if (n == 0) return 0;
    at += n;
  }
  return at - pos;
}

}  // namespace kx
