/*
 * Masks entry texts with a library's password and recovers that password from the header.
 */
#include "kl/klfile.h"

namespace kl {

void Obfuscate(std::uint8_t* bytes, std::size_t count, const std::u16string& password) {
  if (password.empty()) return;
  // The password repeats from the buffer's start, so a buffer must begin where the entry's text
  // begins.
  for (std::size_t i = 0; i < count; ++i)
    bytes[i] ^= static_cast<std::uint8_t>(password[i % password.size()] & 0xFF);
}

}  // namespace kl

std::u16string CKlFile::Password() const {
  std::u16string out;
  for (int i = 0; i < 15; ++i) {  // the 16th unit is always the terminator
    char16_t c = static_cast<char16_t>(header_.password[i] ^ header_.key[i]);
    if (c == 0) break;
    out.push_back(c);
  }
  return out;
}
