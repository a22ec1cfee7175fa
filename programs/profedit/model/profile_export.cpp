/*
 * Writes either the open document or the change list on disk to a file the caller names, and shows
 * a message when that cannot be done.
 */
#include "profile_export.h"

#include <cerrno>

#include "error_text.h"
#include "file_helpers.h"
#include "platform/error.h"
#include "platform/path.h"
#include "profile_files.h"

namespace profedit {
namespace {

constexpr std::size_t kMaxExportLine = 4094;

}  // namespace

bool ExportProfileText(const ProfileDoc& doc, const std::string& file) {
  std::string text;
  // The limit counts chars without the line feed: a line of 5000 is written as its first 4094 plus
  // the feed.
  for (int row = 0; row < doc.GetLineCount(); ++row) text.append(doc.LineText(row).substr(0, kMaxExportLine)) += '\n';
  if (plat::WriteFileAtomic(file, text)) return true;
  return ShowError(Printf("Unable to create file '%s' for export. %s", file.c_str(),
                          SystemErrorText(plat::ErrnoToWin(errno)).c_str()));
}

bool ExportSavedChanges(const std::string& file) {
  if (!ChangeListExists()) return ShowError("There are no saved changes to export.");
  return CopyProfileFile(kChangeList, file);
}

}  // namespace profedit
