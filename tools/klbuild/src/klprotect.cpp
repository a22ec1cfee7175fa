#include "klprotect.h"

namespace klbuild {

void MakeKeyBlock(std::time_t now, char16_t key[16]) {
  auto state = static_cast<std::uint32_t>(now);
  state ^= state >> 16;
  state *= 0x7FEB352Du;
  state ^= state >> 15;
  for (int i = 0; i < 15; ++i) {
    const int shift = 8 * (i % 4);
    auto byte = static_cast<std::uint8_t>(state >> shift);
    key[i] = static_cast<char16_t>(static_cast<std::int16_t>(static_cast<std::int8_t>(byte)));
    auto next = static_cast<std::uint8_t>(byte * 37u + 101u);
    state = (state & ~(0xFFu << shift)) | (std::uint32_t(next) << shift);
  }
  key[15] = 0;
}

void MaskPassword(const std::u16string& password, const char16_t key[16], char16_t area[16]) {
  for (std::size_t i = 0; i < 16; ++i) area[i] = i < password.size() && i < kMaxPassword ? password[i] : 0;
  for (std::size_t i = 0; i < kMaxPassword; ++i) area[i] = static_cast<char16_t>(area[i] ^ key[i]);
}

}  // namespace klbuild
