#include "help.h"

#include <QDesktopServices>
#include <QUrl>

#include "platform/debug.h"
#include "wbshell/installation.h"

namespace wb {

bool ShowHelp(int topic) {
  std::string page = HelpPage(topic);
  if (page.empty() || !QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(page)))) {
    MessageBox(0, "Unable to display help.", "workbench", MB_OK | MB_ICONWARNING);
    return false;
  }
  return true;
}

}  // namespace wb
