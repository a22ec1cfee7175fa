// Loading. UTF-16 documents read UTF-16LE files that begin with FF FE and
// ANSI files otherwise, mapped whole; 8-bit documents read the file's bytes
// as they are, wrapping over-long lines when the user agrees.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <type_traits>
#include <vector>

#include "editor/ansi_text.h"
#include "editor/source_doc.h"
#include "editor/text_units.h"
#include "platform/fdio.h"
#include "platform/path.h"
#include "platform/text.h"

namespace editor {

namespace {

// Sole owner of a descriptor, closed on scope exit; a negative one stands for a failed open and is
// left alone.
class FileHandle {
 public:
  explicit FileHandle(int fd) : m_fd(fd) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() {
    if (m_fd >= 0) ::close(m_fd);
  }
  int fd() const { return m_fd; }
  // Lets the caller see a failing close. The member is reset first, so the destructor does not
  // close the descriptor a second time.
  bool Close() {
    const int fd = m_fd;
    m_fd = -1;
    return ::close(fd) == 0;
  }

 private:
  int m_fd;
};

// A read-only view of a whole file, unmapped on scope exit. mmap rejects a length of zero, so an
// empty file is not mapped: data() is null, yet failed() is false.
class Mapping {
 public:
  Mapping(int fd, std::size_t size) : m_size(size) {
    if (size == 0) return;
    void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    m_data = p == MAP_FAILED ? nullptr : static_cast<const unsigned char*>(p);
  }
  Mapping(const Mapping&) = delete;
  Mapping& operator=(const Mapping&) = delete;
  ~Mapping() {
    if (m_data) ::munmap(const_cast<unsigned char*>(m_data), m_size);
  }
  bool failed() const { return m_size > 0 && !m_data; }
  const unsigned char* data() const { return m_data; }

 private:
  const unsigned char* m_data = nullptr;
  std::size_t m_size;
};

// The exact name first, then a case-insensitive match of its components.
std::string ExistingPath(const std::string& path) {
  if (::access(path.c_str(), F_OK) == 0) return path;
  std::string resolved = plat::ResolvePath(path);
  return resolved.empty() ? path : resolved;
}

// Puts one line per piece into a cleared document.
template <class Char, class Piece, class Convert>
void FillLines(CSourceDoc<Char>& doc, const std::vector<Piece>& pieces, Convert convert) {
  // The cleared document already has one line, hence one fewer is inserted than there are pieces.
  doc.InsertLines(0, int(pieces.size()) - 1);
  for (std::size_t i = 0; i < pieces.size(); ++i) doc.SetLineText(int(i), convert(pieces[i]));
}

// The pieces are views into text, which has to outlive them.
template <class Unit>
std::vector<std::basic_string_view<Unit>> SplitLines(std::basic_string_view<Unit> text) {
  std::vector<std::basic_string_view<Unit>> pieces;
  pieces.reserve(CountBreaks(text) + 1);
  CLinePieces<Unit> walk(text);
  std::basic_string_view<Unit> piece;
  bool broken = false;
  while (walk.Next(piece, broken)) pieces.push_back(piece);
  return pieces;
}

// A UTF-16 file whose text is an odd number of bytes long is refused: its
// last byte could not be kept.
bool FillUnicode(CSourceDoc<char16_t>& doc, const unsigned char* data, std::size_t size) {
  if (size % 2) return false;
  std::u16string_view text(reinterpret_cast<const char16_t*>(data), size / 2);
  FillLines(doc, SplitLines(text), [](std::u16string_view piece) { return piece; });
  return true;
}

// Breaks are found in the raw bytes, and the pieces are converted one at a time afterwards.
void FillAnsi(CSourceDoc<char16_t>& doc, const unsigned char* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  FillLines(doc, SplitLines(text), [](std::string_view piece) { return AnsiToText(piece); });
}

// The size from fstat merely reserves room; reading goes on until read returns 0, so a file that
// grew meanwhile is still taken to its end.
std::string ReadAll(int fd) {
  std::string bytes;
  struct stat st;
  if (::fstat(fd, &st) == 0 && st.st_size > 0) bytes.reserve(std::size_t(st.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw CSrcFileException();
    if (n == 0) return bytes;
    bytes.append(buffer, std::size_t(n));
  }
}

// Refused means no line was put in the document; Wrapped means it was filled, but with more lines
// than the file has.
enum class NarrowFill { Whole, Refused, Wrapped };

// Lines end at LF, a CR before it dropped; a lone CR is text. A line longer
// than the limit continues on the following lines once the user agrees.
NarrowFill FillNarrow(CSourceDoc<char>& doc, std::string_view text) {
  std::vector<std::string_view> pieces;
  const std::size_t limit = std::size_t(doc.m_nMaxLineLen);
  // One consent covers the remaining long lines, so the user is asked at most once per load.
  bool asked = false;
  std::size_t pos = 0;
  for (;;) {
    std::size_t lf = text.find('\n', pos);
    std::string_view line = text.substr(pos, lf == std::string_view::npos ? lf : lf - pos);
    if (lf != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() > limit) {
      if (!asked && !doc.ConfirmLongLines()) return NarrowFill::Refused;
      asked = true;
      // With a limit of 5, a 12-unit line gives pieces of 5, 5 and 2. A 10-unit line gives 5 and 5
      // with no empty piece after them, as the loop stops at exactly the limit.
      while (line.size() > limit) {
        pieces.push_back(line.substr(0, limit));
        line.remove_prefix(limit);
      }
    }
    pieces.push_back(line);
    // Tested after the push, so a text ending in LF yields a final empty line and an empty file
    // yields one empty line.
    if (lf == std::string_view::npos) break;
    pos = lf + 1;
  }
  // Filling waits until the whole text has been checked, so a refusal halfway leaves no partial
  // text.
  FillLines(doc, pieces, [](std::string_view piece) { return piece; });
  return asked ? NarrowFill::Wrapped : NarrowFill::Whole;
}

}  // namespace

template <class Char>
bool CSourceDoc<Char>::Load(const std::string& path) {
  m_nError = kErrNone;
  if constexpr (std::is_same_v<Char, char16_t>) {
    return LoadWide(ExistingPath(path));
  } else {
    return LoadNarrow(ExistingPath(path));
  }
}

// The document counts as modified from the start, and the loaders reset that flag only on full
// success, so a load that throws or fails partway does not pass for an unchanged file.
template <class Char>
void CSourceDoc<Char>::BeginLoad(bool readOnly) {
  Clear();
  m_savedUnreachable = true;
  SetModified(true);
  m_bReadOnly = readOnly;
}

// Until BeginLoad runs just the error code is touched, so a file that cannot be opened or mapped
// leaves the current text in place.
template <class Char>
bool CSourceDoc<Char>::LoadWide(const std::string& path) {
  // A pipe or a device is refused without waiting on it.
  FileHandle file(plat::OpenRegularFile(path, O_RDONLY));
  struct stat st;
  if (file.fd() < 0 || ::fstat(file.fd(), &st) != 0) {
    m_nError = kErrOpen;
    return false;
  }
  const std::size_t size = std::size_t(st.st_size);
  Mapping map(file.fd(), size);
  if (map.failed()) {
    m_nError = kErrMap;
    return false;
  }
  const unsigned char* data = map.data();
  // An empty file counts as Unicode. The size test also guards the two reads: a one-byte file goes
  // the ANSI way.
  const bool unicode = size == 0 || (size >= 2 && data[0] == 0xFF && data[1] == 0xFE);
  // Kept for saving, where it selects UTF-16 with the mark or ANSI bytes.
  m_bUnicode = unicode;
  bool ok = true;
  // Exceptions while filling end up as kErrFill; the document may then hold part of the text and
  // its line states are still computed.
  try {
    BeginLoad(plat::HasReadOnlyAttribute(path));
    if (unicode && size > 0) {
      ok = FillUnicode(*this, data + 2, size - 2);
    } else if (size > 0) {
      FillAnsi(*this, data, size);
    }
  } catch (const std::exception&) {
    ok = false;
  }
  if (!ok) m_nError = kErrFill;
  MarkSaved();
  if (ok) SetModified(false);
  UpdateLineStates(0, GetLineCount());
  return ok;
}

// Failures to open and decisions about long lines come back as error codes, while read and close
// errors throw CSrcFileException.
template <class Char>
bool CSourceDoc<Char>::LoadNarrow(const std::string& path) {
  bool readOnly = false;
  // Opening for writing is a probe: if just the read-only open succeeds, the document becomes
  // read-only.
  int fd = plat::OpenRegularFile(path, O_RDWR);
  if (fd < 0) {
    fd = plat::OpenRegularFile(path, O_RDONLY);
    readOnly = true;
  }
  FileHandle file(fd);
  if (fd < 0) {
    m_nError = kErrOpen;
    return false;
  }
  // Clears the old text before reading, so a read error leaves an empty document.
  BeginLoad(readOnly || plat::HasReadOnlyAttribute(path));
  const std::string bytes = ReadAll(file.fd());
  if (!file.Close()) throw CSrcFileException();
  const NarrowFill fill = FillNarrow(*this, bytes);
  MarkSaved();
  UpdateLineStates(0, GetLineCount());
  if (fill == NarrowFill::Refused) {
    Clear();
    m_nError = kErrLongLinesRefused;
    return false;
  }
  // False although the text is loaded: OnOpenDocument accepts this code as success. The document
  // stays modified because its lines no longer match the file's.
  if (fill == NarrowFill::Wrapped) {
    m_nError = kErrLongLinesWrapped;
    return false;
  }
  SetModified(false);
  return true;
}

// LoadWide is instantiated for char16_t and LoadNarrow for char, matching the branch Load compiles
// for that type.
template bool CSourceDoc<char16_t>::Load(const std::string&);
template void CSourceDoc<char16_t>::BeginLoad(bool);
template bool CSourceDoc<char16_t>::LoadWide(const std::string&);
template bool CSourceDoc<char>::Load(const std::string&);
template void CSourceDoc<char>::BeginLoad(bool);
template bool CSourceDoc<char>::LoadNarrow(const std::string&);

}  // namespace editor
