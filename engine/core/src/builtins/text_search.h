// The search of a text in a text (strpos, strcnt): the needle's first
// character is looked for many characters at a time, the rest of the
// needle compared where it is found.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace text_search {

using Chars = std::u16string_view;

// The first place of c in s, or npos. Where the processor can, sixteen
// characters are compared a round, their hits read as one mask; the last
// block of a text of eight or more ends at its end, over characters
// compared already (none of them c).
inline std::size_t find_char(Chars s, char16_t c) {
  const char16_t* p = s.data();
  const std::size_t n = s.size();
  std::size_t i = 0;
#if defined(__SSE2__)
  constexpr std::size_t kLanes = 8;
  if (n >= kLanes) {
    const __m128i wanted = _mm_set1_epi16(static_cast<short>(c));
    // Two bits for each of the eight characters at 'at' that is c.
    const auto hits = [p, wanted](std::size_t at) {
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
      return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(b, wanted)));
    };
    const auto place = [](std::size_t at, unsigned h) { return at + static_cast<std::size_t>(std::countr_zero(h)) / 2; };
    for (; i + 2 * kLanes <= n; i += 2 * kLanes)
      if (const unsigned h = hits(i) | hits(i + kLanes) << 16) return place(i, h);
    if (i + kLanes <= n) {
      if (const unsigned h = hits(i)) return place(i, h);
      i += kLanes;
    }
    if (i == n) return Chars::npos;
    const unsigned h = hits(n - kLanes);
    return h ? place(n - kLanes, h) : Chars::npos;
  }
#endif
  for (; i < n; ++i)
    if (p[i] == c) return i;
  return Chars::npos;
}

// The first place of w, two characters or more, in s, or npos; apart, so
// that a search of one character keeps few registers.
[[gnu::noinline]] inline std::size_t find_long(Chars s, Chars w) {
  if (w.size() > s.size()) return Chars::npos;
  const std::size_t last = s.size() - w.size();  // the last place w may start
  const std::size_t rest = (w.size() - 1) * sizeof(char16_t);
  for (std::size_t at = 0; at <= last; ++at) {
    const std::size_t k = find_char(s.substr(at, last - at + 1), w[0]);
    if (k == Chars::npos) return Chars::npos;
    at += k;
    if (std::memcmp(s.data() + at + 1, w.data() + 1, rest) == 0) return at;
  }
  return Chars::npos;
}

// The first place of w in s, or npos; an empty w is found at 0.
inline std::size_t find_text(Chars s, Chars w) {
  if (w.size() <= 1) return w.empty() ? 0 : find_char(s, w[0]);
  return find_long(s, w);
}

}  // namespace text_search
