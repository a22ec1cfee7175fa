/*
 * Converts 32-bit integers to and from decimal UTF-16 text, and UTF-8 to and from UTF-16.
 */
#include "engine/text.h"

#include <climits>

#include "platform/text.h"

std::int32_t text_to_int(const char16_t* s) {
  while (*s == u' ') ++s;
  bool neg = false;
  if (*s == u'-' || *s == u'+') neg = *s++ == u'-';
  std::int64_t v = 0;
  for (; *s >= u'0' && *s <= u'9'; ++s) {
    v = v * 10 + (*s - u'0');
    // Held at 2147483648, v * 10 cannot overflow, and "-2147483648" still negates exactly.
    if (v > std::int64_t(INT_MAX) + 1) v = std::int64_t(INT_MAX) + 1;
  }
  if (neg) v = -v;
  if (v > INT_MAX) v = INT_MAX;
  return static_cast<std::int32_t>(v);
}

// out needs up to 12 units: a sign, ten digits and the terminator, which the returned length
// omits.
int int_to_text(std::int32_t v, char16_t* out) {
  char16_t tmp[12];
  int n = 0;
  // Unsigned negation keeps INT_MIN defined, giving 2147483648.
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

std::size_t u16len(const char16_t* s) {
  const char16_t* p = s;
  while (*p) ++p;
  return static_cast<std::size_t>(p - s);
}

// Null converts as the empty text.
std::u16string u16(const char* s) { return plat::Utf8ToU16(s ? s : ""); }
std::string utf8(const char16_t* s) { return plat::U16ToUtf8(s ? s : u""); }
