// The hub's UTF-8: every UTF-16 unit on its own (surrogates become three
// bytes each), read back the same way; and the send trace's byte rendering.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace hub {

std::size_t Utf8Length(std::u16string_view text);
// Appends the bytes of text to out; returns how many were appended.
std::size_t ToUtf8(std::string& out, std::u16string_view text);
// Writes into out (room bytes, then a NUL); returns the byte count, or 0
// when it does not fit.
std::size_t ToUtf8(char* out, std::size_t room, std::u16string_view text);
// Every byte below 0x80 is a unit; a 110xxxxx lead takes one continuation
// byte, any other byte from 0x80 two. Never reads past 'bytes'.
std::u16string FromUtf8(std::string_view bytes);
// The same into out, which keeps its storage.
void FromUtf8(std::u16string& out, std::string_view bytes);
std::string ToUtf8(std::u16string_view text);

// Control bytes as C escapes, printable ASCII as is, others as "\xx" hex;
// at most 960 characters.
std::string EscapeForTrace(std::string_view bytes);

}  // namespace hub
