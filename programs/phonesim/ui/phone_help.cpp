#include "phone_help.h"

#include <QDesktopServices>
#include <QUrl>

#include <string>
#include <utility>

#include "phone_texts.h"
#include "platform/debug.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "qt_boxes.h"

namespace {

std::function<bool(const std::string&)>& Opener() {
  static std::function<bool(const std::string&)> opener;
  return opener;
}

void HelpError(const std::string& text) { qtboxes::Box(text, kPhoneCaption, MB_OK | MB_ICONERROR); }

}  // namespace

bool ShowPhoneHelp() {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kPhoneHelpKey, 0, KEY_READ, &key) != 0) {
    HelpError(plat::Format("The registry path \"HKEY_LOCAL_MACHINE\\%s\" was not found. The key \"%s\" is needed "
                           "to locate the Simulated Phone help file.",
                           kPhoneHelpKey, kPhoneHelpValue));
    return false;
  }
  RegCloseKey(key);
  std::string file;
  if (!plat::RegGetString(HKEY_LOCAL_MACHINE, kPhoneHelpKey, kPhoneHelpValue, file)) {
    HelpError(plat::Format("The registry key \"HKEY_LOCAL_MACHINE\\%s\\%s=<filename>\" was not found. This key is "
                           "needed to locate the Simulated Phone help file.",
                           kPhoneHelpKey, kPhoneHelpValue));
    return false;
  }
  if (Opener()) return Opener()(file);
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file)));
}

void SetPhoneHelpOpener(std::function<bool(const std::string&)> opener) { Opener() = std::move(opener); }
