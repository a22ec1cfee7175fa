// Values are texts: truth, integer reading and decimal writing.
#pragma once
#include <array>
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

// Decimal digits of u (1 to 10), from its bit length: numbers of one bit
// length have d or d + 1 digits, and the entry for that length adds to u
// what carries into the top half just when u reaches 10^d. The table is
// each source's own, so it is read without going through a library's
// symbol table.
static constexpr std::array<std::uint64_t, 32> kDigitsByBits = [] {
  std::array<std::uint64_t, 32> table{};
  for (int bits = 1; bits <= 32; ++bits) {
    std::uint64_t low = std::uint64_t(1) << (bits - 1), high = (std::uint64_t(1) << bits) - 1;
    std::uint64_t digits = 1, power = 10;
    for (; power <= low; power *= 10) ++digits;
    table[bits - 1] = (digits << 32) + (power <= high ? (std::uint64_t(1) << 32) - power : 0);
  }
  return table;
}();
inline int decimal_digits(std::uint32_t u) {
  int top = 31 - __builtin_clz(u | 1);   // 0 has one digit, as 1
  return static_cast<int>((u + kDigitsByBits[top]) >> 32);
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
