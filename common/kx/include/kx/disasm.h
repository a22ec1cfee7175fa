// Code listing of compiled programs.
//
// API note
//   kx::DisassembleOne(code, size, pos, &length) -> one line
//       "OFFSET MNEMONIC OPERANDS" (offset padded to 6 places, operands joined
//       by ", ", targets as "@OFFSET"); empty and length 0 when the instruction
//       at pos is invalid or cut short. The format is the one kxcheck.py --list
//       prints.
//   kx::Disassemble(code, size) -> all lines, each ending in '\n'; an invalid
//       instruction ends the listing with "OFFSET ?? CODE".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kx {

std::string DisassembleOne(const std::uint8_t* code, std::size_t size, std::size_t pos,
                           std::size_t* length);
std::string Disassemble(const std::uint8_t* code, std::size_t size);

}  // namespace kx
