/*
 * Decodes 8-bit or UTF-16LE bytes into UTF-8 lines and encodes UTF-8 lines as UTF-16LE. The reader
 * keeps one position that ReadLine and ReadRaw both advance, so they can be mixed. DetectBom sets
 * the encoding and rewinds that position, so it belongs before the first read.
 */
#include "wbhelpers/text_lines.h"

#include <algorithm>

#include "platform/text.h"
#include "wbhelpers/archive.h"

namespace wb {

void TextLineReader::DetectBom() {
  unicode_ = bytes_.size() >= 2 && static_cast<unsigned char>(bytes_[0]) == 0xFF &&
             static_cast<unsigned char>(bytes_[1]) == 0xFE;
  pos_ = unicode_ ? 2 : 0;
}

std::string TextLineReader::ReadLine() {
  std::string line;
  if (unicode_) {
    std::u16string units;
    for (;;) {
      // pos_ never passes the end, so the subtraction cannot wrap; a single leftover byte counts
      // as the end.
      if (bytes_.size() - pos_ < 2) throw ArchiveError(kArchiveEndOfFile);
      char16_t c = static_cast<char16_t>(static_cast<unsigned char>(bytes_[pos_]) |
                                         static_cast<unsigned char>(bytes_[pos_ + 1]) << 8);
      pos_ += 2;
      if (c == u'\n') break;
      if (c != u'\r') units += c;
    }
    line = plat::U16ToUtf8(units);
  } else {
    std::string raw;
    for (;;) {
      if (pos_ >= bytes_.size()) throw ArchiveError(kArchiveEndOfFile);
      char c = bytes_[pos_++];
      if (c == '\n') break;
      if (c != '\r') raw += c;
    }
    line = plat::AnsiToUtf8(raw);
  }
  // Reached only for a complete line: when the end of the file throws, the count and the last line
  // keep their earlier values.
  ++lines_;
  last_ = line;
  return line;
}

std::u16string TextLineReader::ReadRaw(std::size_t bytes) {
  std::size_t n = std::min(bytes, bytes_.size() - pos_);
  std::string_view raw = bytes_.substr(pos_, n);
  pos_ += n;
  if (!unicode_) return plat::AnsiToU16(raw);
  std::u16string units;
  // An odd last byte is consumed but yields no character.
  for (std::size_t i = 0; i + 1 < raw.size(); i += 2)
    units += static_cast<char16_t>(static_cast<unsigned char>(raw[i]) |
                                   static_cast<unsigned char>(raw[i + 1]) << 8);
  return units;
}

void TextLineWriter::WriteLine(std::string_view utf8) {
  for (char16_t c : plat::Utf8ToU16(utf8)) {
    // Low byte first: U+20AC is written as AC 20.
    bytes_ += static_cast<char>(c & 0xFF);
    bytes_ += static_cast<char>(c >> 8);
  }
  // The explicit length is needed because the literal contains zero bytes.
  bytes_.append("\r\0\n\0", 4);
}

std::pair<std::string, std::string> SplitKeyValue(std::string_view line) {
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  if (line.substr(0, kBom.size()) == kBom) line.remove_prefix(kBom.size());
  std::size_t eq = line.find('=');
  // Only the first "=" splits: "a=b=c" gives "a" and "b=c".
  if (eq == std::string_view::npos) return {std::string(line), {}};
  return {std::string(line.substr(0, eq)), std::string(line.substr(eq + 1))};
}

}  // namespace wb
