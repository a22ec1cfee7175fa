#include "help.h"

#include <QDesktopServices>

#include "platform/debug.h"
#include "installation/installation_values.h"

namespace wb {
namespace {

std::function<bool(const QUrl&)>& Opener() {
  static std::function<bool(const QUrl&)> opener;
  return opener;
}

bool Open(const QUrl& url) { return Opener() ? Opener()(url) : QDesktopServices::openUrl(url); }

}  // namespace

void SetHelpOpener(std::function<bool(const QUrl&)> opener) { Opener() = std::move(opener); }

bool ShowHelp(int topic) {
  std::string page = qelinstall::HelpPage(topic);
  if (page.empty() || !Open(QUrl::fromLocalFile(QString::fromStdString(page)))) {
    MessageBox(0, "Unable to display help.", "workbench", MB_OK | MB_ICONWARNING);
    return false;
  }
  return true;
}

}  // namespace wb
