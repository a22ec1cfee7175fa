/*
 * Converts editor text between its two unit types and Qt strings. UTF-16 units pass through
 * unchanged, while ANSI bytes go one at a time through a table built once on first use, so each
 * byte gives one QChar and positions stay in step. The way back goes through the platform's code
 * page conversion.
 */
#include "editor/text_codec.h"

#include <array>

#include "platform/text.h"

namespace editor {

namespace {

// What each byte of the ANSI code page shows as; a byte the code page does
// not map on its own shows as "?".
const std::array<QChar, 256>& ByteChars() {
  static const std::array<QChar, 256> chars = [] {
    std::array<QChar, 256> t;
    for (int b = 0; b < 256; ++b) {
      const char byte = char(b);
      const std::u16string wide = b < 0x80 ? std::u16string(1, char16_t(b)) : plat::AnsiToU16(std::string_view(&byte, 1));
      t[std::size_t(b)] = wide.size() == 1 ? QChar(wide[0]) : QChar(u'?');
    }
    return t;
  }();
  return chars;
}

}  // namespace

QString ToQString(std::u16string_view text) { return QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size())); }

QString ToQString(std::string_view text) {
  QString out(qsizetype(text.size()), Qt::Uninitialized);
  for (std::size_t i = 0; i < text.size(); ++i) out[qsizetype(i)] = ToQChar(text[i]);
  return out;
}

QChar ToQChar(char16_t unit) { return QChar(unit); }
// The cast keeps bytes from 0x80 up from turning into negative indexes where char is signed.
QChar ToQChar(char unit) { return ByteChars()[static_cast<unsigned char>(unit)]; }

template <>
std::u16string FromQString<char16_t>(const QString& text) {
  return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size()));
}

template <>
std::string FromQString<char>(const QString& text) {
  return plat::U16ToAnsi(FromQString<char16_t>(text));
}

bool FromQChar(QChar ch, char16_t& unit) {
  unit = ch.unicode();
  return true;
}

bool FromQChar(QChar ch, char& unit) {
  const char16_t wide = ch.unicode();
  if (wide < 0x80) {
    unit = char(wide);
    return true;
  }
  const std::string bytes = plat::U16ToAnsi(std::u16string_view(&wide, 1));
  // A character that becomes several bytes, or a substitute that does not convert back to it, is
  // refused, and unit keeps its old value.
  if (bytes.size() != 1 || ToQChar(bytes[0]) != ch) return false;
  unit = bytes[0];
  return true;
}

}  // namespace editor
