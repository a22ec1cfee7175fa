// A whole text file in memory, indexed by line. A line ends at CR LF, a lone
// CR or a lone LF; the ends are not part of the lines. The count is the
// number of line ends plus one, so a file ending with a line end has an
// empty last line. Line pointers stay valid until Close. Errors carry the
// base 201000.
#pragma once

class CTextFile {
 public:
  CTextFile() = default;
  ~CTextFile();
  CTextFile(const CTextFile&) = delete;
  CTextFile& operator=(const CTextFile&) = delete;

  bool Open(const char* fileName);
  // Always true; back to the closed state.
  bool Close();
  bool GetLineCount(int* count) const;
  bool GetLinePtr(int line, const char** text) const;
  // *needed = length + 1. With size != 0 the line is copied when it fits
  // (else a warning and the buffer unchanged) and buffer[size - 1] is set to
  // 0. True in both cases: compare *needed with size.
  bool GetLine(int line, char* buffer, int size, int* needed) const;

 private:
  bool Fail();

  bool m_open = false;
  int m_fd = -1;
  char* m_text = nullptr;
  int m_lineCount = -1;
  char** m_lines = nullptr;
};
