/*
 * Converts text between the system's ANSI bytes and UTF-16. Pure ASCII is widened or narrowed unit
 * by unit without the platform converter. Other text goes through Split, which under code page
 * 1252 copies the five undefined values unchanged, so they survive a round trip.
 */
#include "editor/ansi_text.h"

#include "platform/text.h"

namespace editor {
namespace {

bool Is1252() {
  // The code page name is read at the first call and the answer is kept for the life of the
  // process.
  static const bool is = [] {
    const std::string name = plat::Lower(plat::AnsiCodePage());
    return name == "windows-1252" || name == "cp1252";
  }();
  return is;
}

// One of the bytes (or units) that 1252 leaves to the C1 controls.
bool Undefined(unsigned unit) {
  return Is1252() && (unit == 0x81 || unit == 0x8D || unit == 0x8F || unit == 0x90 || unit == 0x9D);
}

template <class Char>
bool IsAscii(std::basic_string_view<Char> text) {
  for (Char c : text)
    if (static_cast<std::make_unsigned_t<Char>>(c) >= 0x80) return false;
  return true;
}

// Converts the runs between the undefined units with 'convert' and copies
// those units as they are.
template <class In, class Out, class Convert>
std::basic_string<Out> Split(std::basic_string_view<In> text, Convert convert) {
  std::basic_string<Out> out;
  std::size_t start = 0;
  // The loop runs one step past the end so that the last run is converted too.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const bool end = i == text.size();
    if (!end && !Undefined(static_cast<std::make_unsigned_t<In>>(text[i]))) continue;
    if (i > start) out += convert(text.substr(start, i - start));
    // Without the unsigned cast, a signed char 0x81 would widen to 0xFF81 instead of 0x0081.
    if (!end) out += static_cast<Out>(static_cast<std::make_unsigned_t<In>>(text[i]));
    start = i + 1;
  }
  return out;
}

}  // namespace

std::u16string AnsiToText(std::string_view bytes) {
  if (IsAscii(bytes)) return std::u16string(bytes.begin(), bytes.end());
  return Split<char, char16_t>(bytes, [](std::string_view run) { return plat::AnsiToU16(run); });
}

std::string TextToAnsi(std::u16string_view text) {
  if (IsAscii(text)) return std::string(text.begin(), text.end());
  return Split<char16_t, char>(text, [](std::u16string_view run) { return plat::U16ToAnsi(run); });
}

}  // namespace editor
