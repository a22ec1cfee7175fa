// Values are texts: truth, integer reading and decimal writing.
#pragma once
#include <cstdint>
#include <string>

// False when the text holds only blanks and '0' (the empty text included).
inline bool str_nonzero(const char16_t* s) {
  for (; *s; ++s)
    if (*s != u' ' && *s != u'0') return true;
  return false;
}

// Signed 32-bit decimal: leading blanks, optional sign, digits up to the
// first other character; no digits gives 0. Values outside 32 bits saturate.
std::int32_t text_to_int(const char16_t* s);
// Writes v in decimal with its terminator; returns the number of characters.
int int_to_text(std::int32_t v, char16_t* out);
std::size_t u16len(const char16_t* s);
std::u16string u16(const char* utf8);
std::string utf8(const char16_t* s);
