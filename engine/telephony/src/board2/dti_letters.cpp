/*
 * Translates between transition letters, signalling masks and transition bits by scanning one
 * table.
 */
#include "dti_letters.h"

namespace {

constexpr DtiLetter kLetters[] = {{'A', 0x0011, 0x001}, {'a', 0x0110, 0x002}, {'B', 0x0022, 0x004},
                                  {'b', 0x0220, 0x008}, {'C', 0x0044, 0x010}, {'c', 0x0440, 0x020},
                                  {'D', 0x0088, 0x040}, {'d', 0x0880, 0x080}, {'w', 0x1000, 0x100}};

}  // namespace

const DtiLetter* dti_letter(char16_t c) {
  for (const DtiLetter& l : kLetters)
    if (c == static_cast<char16_t>(l.letter)) return &l;
  return nullptr;
}

// Each bit of a mask must be present: 0x0011 gives 0x001, but 0x0010 alone gives 0.
std::uint32_t dti_transition_bits(std::uint32_t data) {
  std::uint32_t bits = 0;
  for (const DtiLetter& l : kLetters)
    if ((data & l.mask) == l.mask) bits |= l.bit;
  return bits;
}
