/*
 * Settles which database file the model will use. A path from the command line is taken as it is;
 * otherwise the file dialog is shown in a loop until the user accepts a file or cancels. A
 * read-only file needs the user's consent, and a No leads back to the file dialog.
 */
#include "select_database.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFileDialog>
#include <memory>

#include "command_line.h"
#include "platform/debug.h"
#include "platform/process.h"
#include "qt_boxes.h"

namespace linecfg {
namespace {

constexpr const char kChooserTitle[] = "Select Configuration Database";
constexpr const char kChooserFilter[] = "Configuration Database (*.mdb)";
constexpr const char kReadOnlyQuestion[] =
    "This database is read-only.\n\n  Would you like to open it without the ability to make changes?";

// The file dialog's answer, or empty on Cancel.
std::string ChooseDatabase() {
  auto chooser = std::make_unique<QFileDialog>(nullptr, kChooserTitle, QString(), kChooserFilter);
  chooser->setObjectName("SelectDatabase");
  // Qt's own dialog is an ordinary widget of this process, which the screenshot test can reach and
  // close.
  chooser->setOption(QFileDialog::DontUseNativeDialog);
  chooser->setFileMode(QFileDialog::ExistingFile);
  chooser->setAcceptMode(QFileDialog::AcceptOpen);
  if (chooser->exec() != QDialog::Accepted || chooser->selectedFiles().isEmpty()) return {};
  return chooser->selectedFiles().front().toStdString();
}

// No write bit at all (the read-only attribute of other systems), or one
// this user is not given.
bool ReadOnly(const std::string& file) {
  struct stat st {};
  // Mode 0444 has none of the bits in 0222 and counts as read-only even for root, whom access()
  // would let write. Mode 0644 has one, so access() decides for this user. If stat() fails, the
  // file is not reported as read-only.
  return ::stat(file.c_str(), &st) == 0 && ((st.st_mode & 0222) == 0 || ::access(file.c_str(), W_OK) != 0);
}

}  // namespace

bool SelectDatabase(LineConfigModel& model, const std::vector<std::string>& params) {
  model.databasePath = DatabasePathFrom(params);
  // The read-only question belongs to the chooser, so this path returns before it and leaves the
  // flag alone.
  if (!model.databasePath.empty()) return true;
  for (;;) {
    std::string chosen = ChooseDatabase();
    if (chosen.empty()) return false;
    model.databasePath = chosen;
    if (!ReadOnly(chosen)) return true;
    if (qtboxes::Box(kReadOnlyQuestion, plat::ExecutableBaseName(), MB_YESNO | MB_ICONQUESTION) == IDYES) {
      model.readOnly = true;
      return true;
    }
  }
}

}  // namespace linecfg
