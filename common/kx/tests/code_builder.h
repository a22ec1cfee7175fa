// Little-endian p-code written by hand for the tests: opcodes, bytes, words,
// double words and zero-terminated UTF-16 texts.
#pragma once
#include <cstdint>
#include <vector>

namespace kxtest {

class Code {
 public:
  Code& op(std::uint8_t c) { return b(c); }
  Code& b(std::uint8_t v) { bytes.push_back(v); return *this; }
  Code& w(std::uint16_t v) { return b(v & 0xFF).b(v >> 8); }
  Code& d(std::uint32_t v) { return w(v & 0xFFFF).w(v >> 16); }
  Code& text(const char* s) {
    for (; *s; ++s) w(static_cast<std::uint8_t>(*s));
    return w(0);
  }
  std::vector<std::uint8_t> bytes;
};

}  // namespace kxtest
