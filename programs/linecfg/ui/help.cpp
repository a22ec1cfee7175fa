#include "help.h"

#include <QDesktopServices>
#include <QKeySequence>
#include <QShortcut>
#include <QUrl>
#include <QWidget>

#include "installation/installation_values.h"

namespace linecfg {
namespace {

std::function<void(int)>& Hook() {
  static std::function<void(int)> hook;
  return hook;
}

}  // namespace

void SetHelpHook(std::function<void(int)> hook) { Hook() = std::move(hook); }

QUrl HelpUrl(int topic) {
  const std::string page = qelinstall::HelpPage(topic);
  if (page.empty()) return {};
  QUrl url = QUrl::fromLocalFile(QString::fromStdString(page));
  url.setFragment(QString::number(topic));
  return url;
}

void ShowHtmlHelp(int topic) {
  if (Hook()) return Hook()(topic);
  const QUrl url = HelpUrl(topic);
  if (!url.isEmpty()) QDesktopServices::openUrl(url);
}

void BindHelpKey(QWidget* widget, int topic) {
  auto* key = new QShortcut(QKeySequence::HelpContents, widget);
  key->setContext(Qt::WidgetWithChildrenShortcut);
  QObject::connect(key, &QShortcut::activated, widget, [topic] { ShowHtmlHelp(topic); });
}

}  // namespace linecfg
