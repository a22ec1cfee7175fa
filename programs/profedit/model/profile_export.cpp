#include "profile_export.h"

#include <cerrno>
#include <cstdio>

#include "error_text.h"
#include "file_helpers.h"
#include "platform/error.h"
#include "profile_files.h"

namespace profedit {
namespace {

constexpr std::size_t kMaxExportLine = 4094;

}  // namespace

bool ExportProfileText(const ProfileDoc& doc, const std::string& file) {
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (!out)
    return ShowError(Printf("Unable to create file '%s' for export. %s", file.c_str(),
                            SystemErrorText(plat::ErrnoToWin(errno)).c_str()));
  bool ok = true;
  for (int row = 0; ok && row < doc.GetLineCount(); ++row) {
    std::string line(doc.LineText(row).substr(0, kMaxExportLine));
    line += '\n';
    const std::size_t written = std::fwrite(line.data(), 1, line.size(), out);
    if (written != line.size()) {
      ok = ShowError(Printf("Unable to write to export file. Bytes=%d, Written=%d. %s", int(line.size()), int(written),
                            SystemErrorText(plat::ErrnoToWin(errno)).c_str()));
    }
  }
  if (std::fclose(out) != 0 && ok)
    ok = ShowError(Printf("Unable to write to export file. Bytes=%d, Written=%d. %s", 0, 0,
                          SystemErrorText(plat::ErrnoToWin(errno)).c_str()));
  return ok;
}

bool ExportSavedChanges(const std::string& file) {
  if (!ChangeListExists()) return ShowError("There are no saved changes to export.");
  return CopyProfileFile(kChangeList, file);
}

}  // namespace profedit
