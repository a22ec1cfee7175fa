// The search of a text in a text (strpos, strcnt): the needle's first
// character is looked for eight characters at a time, compared as one
// vector, the rest of the needle compared where it is found.
#pragma once
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace text_search {

using Chars = std::u16string_view;

// The first place of c in s, or npos. Sixteen characters are compared a
// round; the last block of a text of eight or more ends at its end, over
// characters compared already.
inline std::size_t find_char(Chars s, char16_t c) {
  using Lanes = std::uint16_t __attribute__((vector_size(16)));
  constexpr std::size_t kLanes = sizeof(Lanes) / sizeof(char16_t);
  const char16_t* p = s.data();
  const std::size_t n = s.size();
  if (n < kLanes) {
    for (std::size_t i = 0; i < n; ++i)
      if (p[i] == c) return i;
    return Chars::npos;
  }
  const Lanes wanted = Lanes{} + static_cast<std::uint16_t>(c);
  // The lanes of the block at 'at' that hold c.
  const auto hit = [p, wanted](std::size_t at) {
    Lanes b;
    std::memcpy(&b, p + at, sizeof b);
    return Lanes(b == wanted);
  };
  const auto halves = [](Lanes hits) {
    std::array<std::uint64_t, 2> h;
    static_assert(sizeof hits == sizeof h);
    std::memcpy(h.data(), &hits, sizeof h);
    return h;
  };
  // The first lane set in 'hits', kLanes when none.
  const auto first = [halves](Lanes hits) -> std::size_t {
    constexpr bool kLow = std::endian::native == std::endian::little;  // lane 0 in the low bits
    for (int k = 0; k < 2; ++k)
      if (const std::uint64_t h = halves(hits)[static_cast<std::size_t>(k)])
        return static_cast<std::size_t>(4 * k + (kLow ? std::countr_zero(h) : std::countl_zero(h)) / 16);
    return kLanes;
  };
  std::size_t i = 0, k;
  for (; i + 2 * kLanes <= n; i += 2 * kLanes) {
    const Lanes a = hit(i), b = hit(i + kLanes);
    const auto both = halves(a | b);
    if ((both[0] | both[1]) != 0) return (k = first(a)) < kLanes ? i + k : i + kLanes + first(b);
  }
  if (i + kLanes <= n) {
    if ((k = first(hit(i))) < kLanes) return i + k;
    i += kLanes;
  }
  if (i < n && (k = first(hit(n - kLanes))) < kLanes) return n - kLanes + k;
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
