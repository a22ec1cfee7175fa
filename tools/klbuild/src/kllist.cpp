/*
 * Turns a list file into lines, one character at a time. Open must succeed first: it settles the
 * character width from the first two bytes, and Rewind returns to just behind the mark or to the
 * start. Next hides the width from ReadLine, which finds the line ends and converts wide text to
 * UTF-8.
 */
#include "kllist.h"

#include "platform/text.h"

namespace {

constexpr char32_t kCtrlZ = 26;

}  // namespace

LibraryListReader::~LibraryListReader() {
  if (file_) std::fclose(file_);
}

bool LibraryListReader::Open(const std::string& path) {
  file_ = std::fopen(path.c_str(), "rb");
  if (!file_) return false;
  unsigned char mark[2];
  // A list of fewer than two bytes counts as one that cannot be opened.
  if (std::fread(mark, 1, 2, file_) != 2) {
    std::fclose(file_);
    file_ = nullptr;
    return false;
  }
  wide_ = mark[0] == 0xFF && mark[1] == 0xFE;
  return Rewind();
}

bool LibraryListReader::Rewind() {
  std::clearerr(file_);
  return std::fseek(file_, wide_ ? 2 : 0, SEEK_SET) == 0;
}

bool LibraryListReader::Next(char32_t* c) {
  int lo = std::fgetc(file_);
  if (lo == EOF) return false;
  if (!wide_) {
    *c = static_cast<unsigned char>(lo);
    return true;
  }
  int hi = std::fgetc(file_);
  if (hi == EOF) return false;
  *c = static_cast<char32_t>(lo | (hi << 8));
  return true;
}

bool LibraryListReader::ReadLine(std::string* line, std::size_t* length) {
  std::string bytes;
  std::u16string units;
  std::size_t count = 0;
  char32_t c = 0;
  bool any = false;
  while (Next(&c)) {
    any = true;
    if (c == '\n' || c == kCtrlZ) break;
    if (c == '\r') {
      char32_t dropped;
      Next(&dropped);
      break;
    }
    // Characters past the limit are counted but not kept, so the caller can tell a cut line by its
    // length.
    if (count++ >= kMaxLine) continue;
    if (wide_)
      units.push_back(static_cast<char16_t>(c));
    else
      bytes.push_back(static_cast<char>(c));
  }
  // Tells the end of the list from an empty line, which has at least its line end.
  if (!any) return false;
  *line = wide_ ? plat::U16ToUtf8(units) : bytes;
  *length = count;
  return true;
}
