/*
 * Converts between bytes and hexadecimal text, two digits a byte with the high half first. Writing
 * gives capitals; reading accepts both cases, and a wrong length or digit leaves the output empty.
 */
#include "comobject/hex_text.h"

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr int kNotHex = -1;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return kNotHex;
}

}  // namespace

std::string HexFromBytes(const unsigned char* bytes, std::size_t count) {
  std::string text;
  text.reserve(2 * count);
  for (std::size_t i = 0; i < count; ++i) {
    text += kHexDigits[bytes[i] >> 4];
    text += kHexDigits[bytes[i] & 0x0F];
  }
  return text;
}

bool BytesFromHex(const std::string& text, std::vector<unsigned char>* bytes) {
  bytes->clear();
  if (text.size() % 2 != 0) return false;
  std::vector<unsigned char> out;
  out.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    int high = HexValue(text[i]), low = HexValue(text[i + 1]);
    if (high == kNotHex || low == kNotHex) return false;
    // "3f" gives 3 and 15, which join to 0x3F.
    out.push_back(static_cast<unsigned char>(high << 4 | low));
  }
  *bytes = std::move(out);
  return true;
}
