/*
 * Turns a string of term digits into a 16-bit mask, one bit per position in kDigitBits and
 * regardless of case: "1#" sets bits 1 and 12, giving 0x1002.
 */
#include "velim/busutil.h"

#include <cctype>

#include "velim/errors.h"

namespace {

// The digit of each mask bit, from bit 0 up.
constexpr char kDigitBits[] = "D1234567890*#ABC";

bool IsToneChar(unsigned char c) { return c > ' ' && c < 0x7F; }

}  // namespace

bool TermDigitsToMask(const char* digits, unsigned short* mask) {
  *mask = 0;
  for (const char* p = digits; *p; ++p) {
    auto c = static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(*p)));
    int bit = -1;
    for (int i = 0; kDigitBits[i]; ++i)
      if (kDigitBits[i] == c) bit = i;
    if (bit >= 0) {
      *mask = static_cast<unsigned short>(*mask | (1u << bit));
      continue;
    }
    // Other visible ASCII characters are skipped without a bit. A space, a control character or a
    // byte from 0x7F up fails, and the mask then keeps the bits found so far.
    if (!IsToneChar(c))
      return ErrStore("tpthelper", __LINE__), Err_(12, "Invalid term digit %c, term digits=\"%s\"", c, digits);
  }
  return true;
}
