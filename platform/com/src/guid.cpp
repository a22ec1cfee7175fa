/*
 * Compares GUIDs and converts them to and from text. Parsing takes the 36-character form with or
 * without braces and in either letter case; printing gives braces and capitals, so text built from
 * equal GUIDs is identical.
 */
#include "com/guid.h"

#include <cstdio>
#include <cstring>

bool operator==(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

// Orders by bytes in memory, which suits sorted containers but need not match the order of the
// printed text.
bool operator<(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) < 0; }

namespace com {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads 2*bytes hex digits at text[pos].
bool ReadHex(std::string_view text, std::size_t pos, int bytes, std::uint64_t& out) {
  out = 0;
  for (int i = 0; i < bytes * 2; ++i) {
    // No bounds check here: the caller must have verified the length first.
    int d = HexDigit(text[pos + i]);
    if (d < 0) return false;
    out = (out << 4) | static_cast<unsigned>(d);
  }
  return true;
}

}  // namespace

bool GuidFromString(std::string_view text, GUID& out) {
  if (text.size() == 38) {
    if (text.front() != '{' || text.back() != '}') return false;
    text = text.substr(1, 36);
  }
  if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
    return false;
  std::uint64_t v;
  // Filled on the side, so out keeps its value when a later digit is bad.
  GUID g{};
  if (!ReadHex(text, 0, 4, v)) return false;
  g.Data1 = static_cast<std::uint32_t>(v);
  if (!ReadHex(text, 9, 2, v)) return false;
  g.Data2 = static_cast<std::uint16_t>(v);
  if (!ReadHex(text, 14, 2, v)) return false;
  g.Data3 = static_cast<std::uint16_t>(v);
  // Offsets of the last eight bytes; the step from 21 to 24 skips the dash at 23.
  static constexpr std::size_t kPos[8] = {19, 21, 24, 26, 28, 30, 32, 34};
  for (int i = 0; i < 8; ++i) {
    if (!ReadHex(text, kPos[i], 1, v)) return false;
    g.Data4[i] = static_cast<std::uint8_t>(v);
  }
  out = g;
  return true;
}

std::string GuidToString(const GUID& g) {
  // The text takes 38 characters and a terminator, 39 in all.
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1],
                g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return buf;
}

std::u16string GuidToString16(const GUID& g) {
  std::string s = GuidToString(g);
  // The text is plain ASCII, so widening each character is a correct conversion.
  return std::u16string(s.begin(), s.end());
}

bool IsNullGuid(const GUID& g) { return g == GUID_NULL; }

}  // namespace com
