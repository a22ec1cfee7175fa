// The password scramble of a function library: the key block, the masked
// password area and the text obfuscation (not encryption: it only keeps the
// texts from plain view, and readers recover the password from the header).
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace klbuild {

inline constexpr std::size_t kMaxPassword = 15;

// Fifteen sign-extended bytes from a mix of the time, and a zero sixteenth word.
void MakeKeyBlock(std::time_t now, char16_t key[16]);
// The password's first 15 units, zero-padded, each masked with its key word.
void MaskPassword(const std::u16string& password, const char16_t key[16], char16_t area[16]);

}  // namespace klbuild
