// The transition letters of the digital-trunk builtins: each names a
// signalling event mask and one transition bit.
#pragma once
#include <cstdint>

struct DtiLetter {
  char letter;
  std::uint16_t mask;
  std::uint16_t bit;
};

// The letter's row, or none.
const DtiLetter* dti_letter(char16_t c);
// The transition bits whose whole event mask is in 'data'.
std::uint32_t dti_transition_bits(std::uint32_t data);
