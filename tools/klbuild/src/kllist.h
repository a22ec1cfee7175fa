// The library list: one function-file path per line, 8-bit text or UTF-16LE
// behind the mark FF FE. Lines end at LF, Ctrl-Z or CR (the character after
// a CR goes with it); a line keeps its first 260 characters.
#pragma once

#include <cstdio>
#include <string>

class LibraryListReader {
 public:
  static constexpr std::size_t kMaxLine = 260;

  ~LibraryListReader();
  bool Open(const std::string& path);
  // The next line as UTF-8 (8-bit lists pass their bytes through) and its
  // full length in characters; false at the end of the list.
  bool ReadLine(std::string* line, std::size_t* length);
  bool Rewind();

 private:
  // The next character; false at the end of the file.
  bool Next(char32_t* c);

  std::FILE* file_ = nullptr;
  bool wide_ = false;
};
