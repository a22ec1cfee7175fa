/*
 * Loads a whole text file into one heap buffer and hands out its lines by number, counted from 0.
 * Open reads the bytes, puts a zero after them, counts the lines to size the pointer array, then
 * cuts the buffer into strings in place; the getters only index that array. A failing step in Open
 * goes through Fail, which releases what was acquired so far and leaves the object closed. Line
 * pointers point into the buffer, so they last only until the next Open, Close or destruction.
 */
#include "velim/textfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <new>
#include <string>

#include "platform/error.h"
#include "platform/fdio.h"
#include "platform/path.h"
#include "velim/errors.h"
#include "velim/ovglobal.h"
#include "memprobe.h"

namespace {

// Reads exactly 'size' bytes; false (last error set) on failure or short file.
bool ReadAll(int fd, char* buf, std::size_t size) {
  const long n = plat::ReadFull(fd, buf, size);
  if (n < 0) plat::SetLastErrorFromErrno();
  else if (static_cast<std::size_t>(n) < size) SetLastError(ERROR_HANDLE_EOF);
  return n >= 0 && static_cast<std::size_t>(n) == size;
}

// Ends lines in place with zero bytes; returns the line starts.
int SplitLines(char* text, std::size_t size, char** lines) {
  // The array must hold as many entries as CountLines returns, so both functions have to agree on
  // line ends: \r\n, a lone \r and a lone \n each count once. "a\r\nb\n" gives "a", "b" and "",
  // the last pointing at the zero that Open put after the text.
  int count = 0;
  lines[count++] = text;
  for (std::size_t i = 0; i < size; ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    if (text[i] == '\r' && i + 1 < size && text[i + 1] == '\n') text[i++] = '\0';
    text[i] = '\0';
    lines[count] = text + i + 1;
    ++count;
  }
  return count;
}

int CountLines(const char* text, std::size_t size) {
  int count = 1;
  for (std::size_t i = 0; i < size; ++i) {
    if (text[i] == '\r' && i + 1 < size && text[i + 1] == '\n') ++i;
    if (text[i] == '\r' || text[i] == '\n') ++count;
  }
  return count;
}

}  // namespace

CTextFile::~CTextFile() { Close(); }

bool CTextFile::Fail() {
  Close();
  return false;
}

bool CTextFile::Open(const char* fileName) {
  Close();
  std::string path = plat::ResolvePath(fileName ? fileName : "");
  m_fd = path.empty() ? -1 : plat::OpenRegularFile(path, O_RDONLY);
  if (m_fd < 0) {
    // With an empty path no open was tried and errno says nothing about it, so the error is set by
    // hand.
    if (path.empty())
      SetLastError(ERROR_FILE_NOT_FOUND);
    else
      plat::SetLastErrorFromErrno();
    // The report comes before Fail, whose close could change the last error just set.
    ERRSTORE();
    Win32Err_(1, "Open error calling CreateFile(%s)", fileName);
    return Fail();
  }
  struct stat st {};
  if (fstat(m_fd, &st) != 0) {
    plat::SetLastErrorFromErrno();
    ERRSTORE();
    Win32Err_(2, "Open error calling GetFileSize(%s)", fileName);
    return Fail();
  }
  const auto size = static_cast<std::size_t>(st.st_size);
  m_text = new (std::nothrow) char[size + 1];
  if (!m_text) {
    ERRSTORE();
    Err_(3, "Error allocating memory for file buffer for %s.", fileName);
    return Fail();
  }
  if (!ReadAll(m_fd, m_text, size)) {
    ERRSTORE();
    Win32Err_(4, "Open error calling ReadFile(%s)", fileName);
    return Fail();
  }
  m_text[size] = '\0';
  int count = CountLines(m_text, size);
  m_lines = new (std::nothrow) char*[static_cast<std::size_t>(count)];
  if (!m_lines) {
    ERRSTORE();
    Err_(5, "Error allocating array of line pointers for %s", fileName);
    return Fail();
  }
  m_lineCount = SplitLines(m_text, size, m_lines);
  m_open = true;
  return true;
}

bool CTextFile::Close() {
  // Also works on a half-built object: deleting null does nothing, and a count of -1 makes
  // GetLinePtr and GetLine refuse every line number.
  delete[] m_lines;
  m_lines = nullptr;
  delete[] m_text;
  m_text = nullptr;
  m_lineCount = -1;
  m_open = false;
  if (m_fd >= 0 && close(m_fd) != 0) {
    ERRSTORE();
    Warn_(9, "Error closing file handle");
  }
  m_fd = -1;
  return true;
}

bool CTextFile::GetLineCount(int* count) const {
  if (!m_open) return ERRSTORE(), Err_(6, "TextFile: Not open");
  *count = m_lineCount;
  return true;
}

bool CTextFile::GetLinePtr(int line, const char** text) const {
  if (line < 0 || line >= m_lineCount)
    return ERRSTORE(), Err_(7, "TextFile: No such line %d", line);
  *text = m_lines[line];
  return true;
}

bool CTextFile::GetLine(int line, char* buffer, int size, int* needed) const {
  if (line < 0 || line >= m_lineCount)
    return ERRSTORE(), Err_(8, "File does not have line %d", line);
  const char* text = m_lines[line];
  *needed = static_cast<int>(std::strlen(text)) + 1;
  // needed is already set here, so a caller can pass size 0 to ask for the size first; "abc" needs
  // 4.
  if (size != 0) {
    Ovstrcpy(buffer, text, size);
    if (size > 0 && MemWritable(buffer + size - 1, 1)) buffer[size - 1] = '\0';
  }
  return true;
}
