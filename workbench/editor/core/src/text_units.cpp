// Word and case tests of the two builds. 8-bit units are looked at through
// the ANSI code page, in tables built once.
#include "editor/text_units.h"

#include <array>

#include "platform/text.h"

namespace editor {

namespace {

struct AnsiTables {
  std::array<bool, 256> alnum{};
  std::array<char, 256> lower{};
};

const AnsiTables& Ansi() {
  static const AnsiTables tables = [] {
    AnsiTables t;
    for (int b = 0; b < 256; ++b) {
      const char byte = char(b);
      t.lower[b] = byte;
      if (b < 0x80) {
        t.alnum[b] = IsAlnumUnit(char16_t(b));
        t.lower[b] = char(FoldUnit(char16_t(b)));
        continue;
      }
      std::u16string wide = plat::AnsiToU16(std::string_view(&byte, 1));
      if (wide.size() != 1) continue;
      t.alnum[b] = IsAlnumUnit(wide[0]);
      std::string back = plat::U16ToAnsi(std::u16string(1, FoldUnit(wide[0])));
      if (back.size() == 1) t.lower[b] = back[0];
    }
    return t;
  }();
  return tables;
}

// Punctuation, symbols and the ideographic punctuation are no word units;
// letters of other scripts are.
bool IsSymbolBlock(char16_t c) {
  return (c >= 0x2000 && c <= 0x2BFF) || (c >= 0x3000 && c <= 0x303F) || (c >= 0xFF00 && c <= 0xFF0F) ||
         (c >= 0xFF1A && c <= 0xFF20);
}

}  // namespace

bool IsAlnumUnit(char16_t c) {
  if (c < 0x80) return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
  if (c < 0x100) return c == 0xAA || c == 0xB5 || c == 0xBA || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
  return !IsSymbolBlock(c);
}

bool IsAlnumUnit(char c) { return Ansi().alnum[static_cast<unsigned char>(c)]; }

char16_t FoldUnit(char16_t c) {
  if (c < 0x80) return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
  return plat::U16Lower(std::u16string_view(&c, 1))[0];
}

char FoldUnit(char c) { return Ansi().lower[static_cast<unsigned char>(c)]; }

}  // namespace editor
