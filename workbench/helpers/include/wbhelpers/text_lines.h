// Line reading and writing of project-style text files. A file that starts
// with FF FE is UTF-16LE, any other file is 8-bit text in the ANSI code page;
// files are written as UTF-16LE with the mark and CR LF line ends. In memory
// the texts are UTF-8.
#pragma once
#include <string>
#include <string_view>
#include <utility>

namespace wb {

class TextLineReader {
 public:
  explicit TextLineReader(std::string_view bytes) : bytes_(bytes) {}

  // Takes FF FE as the UTF-16 mark; any other start is read again as 8-bit text.
  void DetectBom();
  bool unicode() const { return unicode_; }

  // One line without its LF; every CR is dropped. The end of the file before
  // the LF throws ArchiveError(kArchiveEndOfFile).
  std::string ReadLine();
  // Up to 'bytes' raw bytes as text in the file's encoding (fewer at the end).
  std::u16string ReadRaw(std::size_t bytes);

  int lineCount() const { return lines_; }
  void ResetLineCount() { lines_ = 0; }
  const std::string& lastLine() const { return last_; }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
  bool unicode_ = false;
  int lines_ = 0;
  std::string last_;
};

class TextLineWriter {
 public:
  TextLineWriter() { bytes_ = "\xFF\xFE"; }
  // The text, then CR LF.
  void WriteLine(std::string_view utf8);
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// "key=value" -> {key, value}; a line without "=" is all key. A leading
// byte-order mark character is dropped.
std::pair<std::string, std::string> SplitKeyValue(std::string_view line);

}  // namespace wb
