// Saving: CR LF between lines and none after the last, written to a
// temporary file that is renamed over the old one, so a failed save leaves
// the file on disk as it was. A file with the read-only attribute is not
// replaced.
#include <unistd.h>

#include <algorithm>
#include <type_traits>

#include "editor/ansi_text.h"
#include "editor/source_doc.h"
#include "platform/path.h"
#include "platform/text.h"

namespace editor {

namespace {

std::string TargetPath(const std::string& path) {
  if (::access(path.c_str(), F_OK) == 0) return path;
  std::string resolved = plat::ResolveForCreate(path);
  return resolved.empty() ? path : resolved;
}

}  // namespace

template <class Char>
std::string CSourceDoc<Char>::SaveBytes(bool& ok) const {
  const int count = GetLineCount();
  std::string bytes;
  if constexpr (std::is_same_v<Char, char16_t>) {
    if (m_bUnicode) {
      std::size_t size = 2 + 4 * std::size_t(count - 1);
      for (int i = 0; i < count; ++i) size += 2 * std::size_t(GetLineLength(i));
      bytes.resize(size);
      char* out = bytes.data();
      *out++ = '\xFF';
      *out++ = '\xFE';
      for (int i = 0; i < count; ++i) {
        if (i > 0) out = std::copy_n("\r\0\n\0", 4, out);
        for (char16_t unit : LineText(i)) {
          *out++ = char(unit & 0xFF);
          *out++ = char(unit >> 8);
        }
      }
      return bytes;
    }
  }
  for (int i = 0; i < count; ++i) {
    if (i > 0) bytes += "\r\n";
    if constexpr (std::is_same_v<Char, char16_t>) {
      const std::string line = TextToAnsi(LineText(i));
      if (line.empty() && GetLineLength(i) > 0) ok = false;
      bytes += line;
    } else {
      bytes.append(LineText(i));
    }
  }
  return bytes;
}

// 8-bit documents report every failure as CSrcFileException.
template <class Char>
bool CSourceDoc<Char>::Save(const std::string& path) {
  constexpr bool narrow = std::is_same_v<Char, char>;
  const std::string target = TargetPath(path);
  bool ok = !plat::HasReadOnlyAttribute(target);
  if (ok) {
    const std::string bytes = SaveBytes(ok);
    ok = plat::WriteFileAtomic(target, bytes) && ok;
  }
  if (!ok) {
    if constexpr (narrow) throw CSrcFileException();
    return false;
  }
  MarkSaved();
  SetModified(false);
  return true;
}

#define EDITOR_DOC_SAVE(Char)                                       \
  template std::string CSourceDoc<Char>::SaveBytes(bool&) const;   \
  template bool CSourceDoc<Char>::Save(const std::string&);
EDITOR_DOC_SAVE(char16_t)
EDITOR_DOC_SAVE(char)

}  // namespace editor
