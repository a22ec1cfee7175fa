/*
 * Matches on folded copies of the text and the key, while the kept parts come from the original
 * text.
 */
#include "swap_text.h"

#include "platform/text.h"

namespace textswap {

Swapped<std::string> replace_8bit(const std::string& text, const std::string& search, const std::string& replacement) {
  // Changes bytes in place, so a position in the folded copy is the same position in the original.
  auto fold = [](std::string s) {
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 'a' - 'A');
    return s;
  };
  return replace_all(text, fold(text), fold(search), replacement);
}

Swapped<std::u16string> replace_16bit(const std::u16string& text, const std::u16string& search,
                                      const std::u16string& replacement) {
  return replace_all(text, plat::U16Lower(text), plat::U16Lower(search), replacement);
}

}  // namespace textswap
