// Values are texts: truth, integer reading and decimal writing.
#pragma once
#include <cstdint>
#include <cstddef>
#include <cstring>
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
  // Nine digits cannot overflow: only longer numbers need the saturation test.
  std::uint32_t d, head = 0;
  int k = 0;
  for (; k < 9 && (d = static_cast<std::uint32_t>(*s) - u'0') < 10; ++k, ++s) head = head * 10 + d;
  std::int64_t v = head;
  constexpr std::int64_t kLimit = std::int64_t(INT32_MAX) + 1;
  if (k == 9)
    for (; (d = static_cast<std::uint32_t>(*s) - u'0') < 10; ++s)
      if ((v = v * 10 + d) > kLimit) v = kLimit;
  if (neg) v = -v;
  return static_cast<std::int32_t>(v > INT32_MAX ? INT32_MAX : v);
}

// Decimal digits of u (1 to 10).
inline int decimal_digits(std::uint32_t u) {
  static constexpr std::uint32_t kPowers[] = {1,      10,      100,      1000,      10000,
                                              100000, 1000000, 10000000, 100000000, 1000000000};
  u |= 1;   // same digits (no power of ten is odd but 1), and clz needs a bit
  int bits = 32 - __builtin_clz(u);   // 1233 / 4096 is just above log10(2)
  int n = (bits * 1233) >> 12;
  return n + (u >= kPowers[n]);
}

// Writes v in decimal with its terminator; returns the number of characters.
// Two digits a step: numbers are written on every arithmetic instruction.
inline int int_to_text(std::int32_t v, char16_t* out) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  std::uint32_t u = v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
  int len = decimal_digits(u) + (v < 0);
  if (v < 0) out[0] = u'-';
  out[len] = 0;
  char16_t* p = out + len;
  while (u >= 100) {
    unsigned k = (u % 100) * 2;
    u /= 100;
    *--p = static_cast<char16_t>(kPairs[k + 1]);
    *--p = static_cast<char16_t>(kPairs[k]);
  }
  if (u >= 10) {
    *--p = static_cast<char16_t>(kPairs[u * 2 + 1]);
    *--p = static_cast<char16_t>(kPairs[u * 2]);
  } else {
    *--p = static_cast<char16_t>(u'0' + u);
  }
  return len;
}
// Length of a terminated text, four characters a step. Aligned words never
// cross a page end; checked builds keep to single characters.
inline std::size_t text_len(const char16_t* s) {
  const char16_t* p = s;
#if !defined(__SANITIZE_ADDRESS__)
  while (reinterpret_cast<std::uintptr_t>(p) & 7) {
    if (!*p) return static_cast<std::size_t>(p - s);
    ++p;
  }
  for (;; p += 4) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    if ((w - 0x0001000100010001u) & ~w & 0x8000800080008000u) break;
  }
#endif
  while (*p) ++p;
  return static_cast<std::size_t>(p - s);
}

std::size_t u16len(const char16_t* s);
std::u16string u16(const char* utf8);
std::string utf8(const char16_t* s);
