/*
 * Builds the whole text in memory first, so that a single call writes it.
 */
#include "profile_document.h"

#include <cerrno>

#include "error_text.h"
#include "platform/path.h"

namespace profedit {

bool CProfEditDoc::WriteProfileText(const std::string& path) const {
  std::string text;
  for (int row = 0; row < GetLineCount(); ++row) {
    if (row > 0) text += '\n';
    text.append(LineText(row));
  }
  if (plat::WriteFileAtomic(path, text)) return true;
  // Copied at once, because the formatting and display calls below could change errno.
  const int err = errno;
  return ShowError(Printf("Cannot create file %s for saving, Error #%d(0x%x)", path.c_str(), err, unsigned(err)));
}

}  // namespace profedit
