// Values are texts: truth, integer reading and decimal writing.
#pragma once
#include <cstdint>
#include <cstddef>
#include <string>

// False when the text holds only blanks and '0' (the empty text included).
inline bool str_nonzero(const char16_t* s) {
  for (; *s; ++s)
    if (*s != u' ' && *s != u'0') return true;
  return false;
}

// Signed 32-bit decimal: leading blanks, optional sign, digits up to the
// first other character; no digits gives 0. Values outside 32 bits saturate.
inline std::int32_t text_to_int(const char16_t* s) {
  while (*s == u' ') ++s;
  bool neg = false;
  if (*s == u'-' || *s == u'+') neg = *s++ == u'-';
  std::int64_t v = 0;
  constexpr std::int64_t kLimit = std::int64_t(INT32_MAX) + 1;
  for (; *s >= u'0' && *s <= u'9'; ++s)
    if ((v = v * 10 + (*s - u'0')) > kLimit) v = kLimit;
  if (neg) v = -v;
  return static_cast<std::int32_t>(v > INT32_MAX ? INT32_MAX : v);
}

// Writes v in decimal with its terminator; returns the number of characters.
inline int int_to_text(std::int32_t v, char16_t* out) {
  char16_t tmp[12];
  int n = 0;
  std::uint32_t u = v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
  do {
    tmp[n++] = static_cast<char16_t>(u'0' + u % 10);
    u /= 10;
  } while (u);
  int len = 0;
  if (v < 0) out[len++] = u'-';
  while (n) out[len++] = tmp[--n];
  out[len] = 0;
  return len;
}
std::size_t u16len(const char16_t* s);
std::u16string u16(const char* utf8);
std::string utf8(const char16_t* s);
