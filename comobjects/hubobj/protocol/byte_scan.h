// Looking at many bytes of text at once: the parser's scans for the bytes
// that end its tokens.
#pragma once
#include <cstddef>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace hub {

// A set of bytes as a table: one look-up a byte.
class ByteSet {
 public:
  constexpr explicit ByteSet(std::string_view bytes) {
    for (char c : bytes) in_[static_cast<unsigned char>(c)] = true;
  }
  constexpr bool Has(char c) const { return in_[static_cast<unsigned char>(c)]; }

 private:
  bool in_[256] = {};
};

// The bytes that end a token: a blank, or besides the blanks ';' (a value)
// or ':' (a field name).
struct TokenEnds {
  char other;   // ' ' again for the blanks alone
  ByteSet set;
};
inline constexpr TokenEnds kBlanks{' ', ByteSet(" \t")};
inline constexpr TokenEnds kValueEnds{';', ByteSet("; \t")};
inline constexpr TokenEnds kFieldEnds{':', ByteSet(": \t")};

// The first byte of s that ends a token, or s.size(). Sixteen bytes a step
// where the processor can; the bytes after s are never read.
inline std::size_t FindTokenEnd(std::string_view s, const TokenEnds& ends) {
  std::size_t i = 0;
#if defined(__SSE2__)
  constexpr std::size_t kStep = 16;
  const __m128i blank = _mm_set1_epi8(' ');
  const __m128i tab = _mm_set1_epi8('\t');
  const __m128i other = _mm_set1_epi8(ends.other);
  auto hits = [&](const char* at) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i any = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, blank), _mm_cmpeq_epi8(v, tab)),
                                     _mm_cmpeq_epi8(v, other));
    return static_cast<unsigned>(_mm_movemask_epi8(any));
  };
  if (s.size() >= kStep) {
    for (; i + kStep <= s.size(); i += kStep)
      if (unsigned h = hits(s.data() + i)) return i + static_cast<std::size_t>(__builtin_ctz(h));
    if (i == s.size()) return i;
    // The last sixteen bytes, without those already looked at.
    const std::size_t last = s.size() - kStep;
    const unsigned h = hits(s.data() + last) >> (i - last);
    return h ? i + static_cast<std::size_t>(__builtin_ctz(h)) : s.size();
  }
#endif
  while (i < s.size() && !ends.set.Has(s[i])) ++i;
  return i;
}

// Calls fn(i) for each i from 'from' on where s[i] == c, in order, until fn
// returns true (then true) or s ends (false). Sixteen bytes a step where
// the processor can; the bytes after s are never read.
template <class Fn>
bool ForEachByteOf(std::string_view s, std::size_t from, char c, Fn&& fn) {
  std::size_t i = from;
#if defined(__SSE2__)
  constexpr std::size_t kStep = 16;
  const __m128i needle = _mm_set1_epi8(c);
  auto matches = [&](const char* at) {
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), needle)));
  };
  auto each = [&](std::size_t base, unsigned m) {
    for (; m != 0; m &= m - 1)
      if (fn(base + static_cast<std::size_t>(__builtin_ctz(m)))) return true;
    return false;
  };
  for (; i + kStep <= s.size(); i += kStep)
    if (each(i, matches(s.data() + i))) return true;
  if (i < s.size() && s.size() >= kStep) {
    // The last sixteen bytes, without those already looked at.
    const std::size_t last = s.size() - kStep;
    return each(i, matches(s.data() + last) >> (i - last));
  }
#endif
  for (; i < s.size(); ++i)
    if (s[i] == c && fn(i)) return true;
  return false;
}

}  // namespace hub
