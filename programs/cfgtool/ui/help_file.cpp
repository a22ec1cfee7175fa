/*
 * Locates the workbench help file and opens it at a topic, reporting problems in message boxes.
 * ShowHelp takes the name from the registry or, failing that, from the installed guide, and lets
 * the user browse if that file does not exist. A file picked that way serves the current call only
 * and is not stored.
 */
#include "help_file.h"
#include "program_name.h"

#include <sys/stat.h>

#include <cctype>

#include <QFileDialog>

#include "help_window.h"
#include "platform/debug.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "qt_boxes.h"

namespace cfgtool {
namespace {

constexpr const char kHelpKey[] = "Software\\Halvern\\Velim\\QEL";
constexpr const char kHelpValue[] = "HelpFile";

void Error(const std::string& text) { qtboxes::Box(text, kProgram, MB_OK | MB_ICONERROR); }

// The registry's help file, else the guide installed beside the program, or
// empty after the reason's box.
std::string HelpFileName() {
  // Only a fallback: it is used when the registry key or its value cannot be read, and then no
  // error is shown.
  const std::string installed = qelinstall::InstalledDefault(kHelpValue);
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kHelpKey, 0, KEY_READ, &key) != 0) {
    if (!installed.empty()) return installed;
    Error(plat::Format("The registry path \"HKEY_LOCAL_MACHINE\\%s\" was not found. The key \"%s\" is needed to "
                       "locate the workbench help file.",
                       kHelpKey, kHelpValue));
    return {};
  }
  // The buffer is zeroed and its last byte withheld from the query, so a value of up to 519 bytes
  // is terminated even if it was stored without a null.
  char file[520] = {};
  DWORD size = sizeof file - 1;
  DWORD type = 0;
  LONG rc = RegQueryValueEx(key, kHelpValue, nullptr, &type, reinterpret_cast<BYTE*>(file), &size);
  // Closed before the result is looked at, so every return below leaves no key open.
  RegCloseKey(key);
  if (rc != 0) {
    if (!installed.empty()) return installed;
    Error(plat::Format("The registry key \"HKEY_LOCAL_MACHINE\\%s\\%s=<filename>\" was not found. This key is needed "
                       "to locate the workbench help file.",
                       kHelpKey, kHelpValue));
    return {};
  }
  return file;
}

bool Exists(const std::string& file) {
  struct stat st;
  return ::stat(file.c_str(), &st) == 0;
}

}  // namespace

// Lower-cases the name and turns spaces into hyphens: "My Page" gives "cfgtool-my-page". The cast
// to unsigned char is needed because tolower is undefined for negative values.
std::string PageTopic(std::string_view group) {
  std::string topic = "cfgtool-";
  for (char c : group) topic += c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return topic;
}

void ShowHelp(QWidget* owner, const std::string& topic) {
  std::string file = HelpFileName();
  // The reason has already been shown by HelpFileName, so a second box would be redundant.
  if (file.empty()) return;
  if (!Exists(file)) {
    std::string question =
        plat::Format("The workbench Help file, '%s', was not found. Would you like to browse for it?", file.c_str());
    // Declining here, or cancelling the chooser below, ends the call without an error box.
    if (qtboxes::Box(question, kProgram, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    QFileDialog chooser(owner, QString(), QString::fromStdString(file),
                        "Compiled Help Files (*.chm);;All Files (*)");
    chooser.setObjectName("HelpFile");
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    chooser.setFileMode(QFileDialog::ExistingFile);
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return;
    file = chooser.selectedFiles().front().toStdString();
  }
  if (!qthelp::ShowPage(qelinstall::HelpTopicIn(file, topic)))
    Error(plat::Format("There was an unspecified error opening the help file '%s'.", file.c_str()));
}

}  // namespace cfgtool
