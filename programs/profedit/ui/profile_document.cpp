#include "profile_document.h"

#include <cerrno>
#include <cstdio>

#include "error_text.h"

namespace profedit {

bool CProfEditDoc::WriteProfileText(const std::string& path) const {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) {
    const int err = errno;
    return ShowError(Printf("Cannot create file %s for saving, Error #%d(0x%x)", path.c_str(), err, unsigned(err)));
  }
  bool ok = true;
  for (int row = 0; row < GetLineCount(); ++row) {
    const std::string_view text = LineText(row);
    if (row > 0) ok = ok && std::fputc('\n', out) != EOF;
    ok = ok && std::fwrite(text.data(), 1, text.size(), out) == text.size();
  }
  const int err = errno;
  if (std::fclose(out) != 0 || !ok)
    return ShowError(Printf("Cannot create file %s for saving, Error #%d(0x%x)", path.c_str(), err, unsigned(err)));
  return true;
}

}  // namespace profedit
