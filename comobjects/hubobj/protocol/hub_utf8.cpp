/*
 * Converts between UTF-16 and the hub's form of UTF-8, and renders bytes for the trace. Each unit
 * is encoded alone, so no state passes from one to the next and a surrogate pair takes six bytes.
 * The conversions into a string run quickly over leading ASCII and turn to the general loop at the
 * first other character. Decoding reports no errors: malformed bytes still give units.
 */
#include "hub_utf8.h"

#include <cstdio>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace hub {
namespace {

constexpr std::size_t kTraceLimit = 960;

std::size_t unit_length(char16_t u) { return u < 0x80 ? 1 : u < 0x800 ? 2 : 3; }

// Writes as many bytes as unit_length counts, and callers size their buffers by that, so the two
// must change together. 0x20AC becomes E2 82 AC.
std::size_t encode(char16_t u, char* p) {
  if (u < 0x80) {
    p[0] = static_cast<char>(u);
    return 1;
  }
  if (u < 0x800) {
    p[0] = static_cast<char>(0xC0 | (u >> 6));
    p[1] = static_cast<char>(0x80 | (u & 0x3F));
    return 2;
  }
  p[0] = static_cast<char>(0xE0 | (u >> 12));
  p[1] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
  p[2] = static_cast<char>(0x80 | (u & 0x3F));
  return 3;
}

}  // namespace

std::size_t Utf8Length(std::u16string_view text) {
  std::size_t n = 0;
  for (char16_t u : text) n += unit_length(u);
  return n;
}

std::size_t ToUtf8(std::string& out, std::u16string_view text) {
  std::size_t start = out.size();
  // Names and hosts are mostly ASCII: one pass when they are.
  out.resize(start + text.size());
  char* p = out.data() + start;
  std::size_t i = 0;
  for (; i < text.size() && text[i] < 0x80; ++i) p[i] = static_cast<char>(text[i]);
  if (i == text.size()) return text.size();
  std::u16string_view rest = text.substr(i);
  out.resize(start + i + Utf8Length(rest));
  // The resize may have moved the storage, so p is taken anew.
  p = out.data() + start + i;
  for (char16_t u : rest) p += encode(u, p);
  return out.size() - start;
}

std::string ToUtf8(std::u16string_view text) {
  std::string s;
  s.reserve(Utf8Length(text));
  ToUtf8(s, text);
  return s;
}

std::size_t ToUtf8(char* out, std::size_t room, std::u16string_view text) {
  std::size_t need = Utf8Length(text);
  // The 1 is for the NUL. When the text does not fit, out is left untouched; an empty text also
  // returns 0, but writes its NUL.
  if (need + 1 > room) return 0;
  std::size_t n = 0;
  for (char16_t u : text) n += encode(u, out + n);
  out[n] = '\0';
  return n;
}

std::u16string FromUtf8(std::string_view bytes) {
  std::u16string out;
  FromUtf8(out, bytes);
  return out;
}

void FromUtf8(std::u16string& out, std::string_view bytes) {
  // No more units than bytes: write in place, then cut to what was written.
  out.resize(bytes.size());
  char16_t* p = out.data();
  std::size_t i = 0;
  // Mostly ASCII: eight bytes a step where the processor can, then a unit
  // a byte, without the decoding's branches.
#if defined(__SSE2__)
  for (; i + 8 <= bytes.size(); i += 8) {
    const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes.data() + i));
    // A set bit means a byte from 0x80 up is among the eight; the loops below take that group.
    // Otherwise interleaving with zeros widens the eight bytes to eight units.
    if (_mm_movemask_epi8(v)) break;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), _mm_unpacklo_epi8(v, _mm_setzero_si128()));
  }
#endif
  for (; i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80; ++i) p[i] = static_cast<char16_t>(bytes[i]);
  if (i == bytes.size()) return;
  p += i;
  auto cont = [&]() -> unsigned {
    // Past the end a continuation counts as 0, so a lone C3 gives 0x00C0. The byte's top bits are
    // dropped unchecked.
    return i < bytes.size() ? static_cast<unsigned char>(bytes[i++]) & 0x3Fu : 0u;
  };
  while (i < bytes.size()) {
    unsigned b = static_cast<unsigned char>(bytes[i++]);
    if (b < 0x80) {
      *p++ = static_cast<char16_t>(b);
    } else if ((b & 0xE0) == 0xC0) {
      *p++ = static_cast<char16_t>((b & 0x1F) << 6 | cont());
    } else {
      // Read in a statement of its own, because the order in which the operands of | are evaluated
      // is not fixed.
      unsigned hi = cont();
      *p++ = static_cast<char16_t>((b & 0x0F) << 12 | hi << 6 | cont());
    }
  }
  out.resize(static_cast<std::size_t>(p - out.data()));
}

std::string EscapeForTrace(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (out.size() >= kTraceLimit) break;
    switch (c) {
      case 0: out += "\\0"; break;
      case '\a': out += "\\a"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\v': out += "\\v"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c >= 0x20 && c <= 0x7E) {
          out += static_cast<char>(c);
        } else {
          char hex[4];
          std::snprintf(hex, sizeof hex, "\\%02x", c);
          out += hex;
        }
    }
  }
  // The last escape may run past the limit, from 959 to 962 characters for a hex one, and is then
  // cut in the middle.
  if (out.size() > kTraceLimit) out.resize(kTraceLimit);
  return out;
}

}  // namespace hub
