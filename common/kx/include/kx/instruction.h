// Walking the code area by instruction.
//
// API note
//   kx::InstructionLength(code, size, pos)  bytes of the instruction at pos
//       (code byte included); 0 when the code byte has no defined length or the
//       instruction runs past size (a text without its NUL unit included).
//   kx::ReadU16 / ReadI16 / ReadU32 / WriteU16 / WriteU32  little-endian access at
//       any alignment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kx {

inline std::uint16_t ReadU16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::int16_t ReadI16(const std::uint8_t* p) {
  return static_cast<std::int16_t>(ReadU16(p));
}
inline std::uint32_t ReadU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline void WriteU16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void WriteU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::size_t InstructionLength(const std::uint8_t* code, std::size_t size, std::size_t pos);

}  // namespace kx
