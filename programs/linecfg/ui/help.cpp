#include "help.h"

#include <QDesktopServices>
#include <QKeySequence>
#include <QShortcut>
#include <QUrl>
#include <QWidget>

#include "platform/registry.h"

namespace linecfg {
namespace {

constexpr const char kHelpKey[] = "Software\\Halvern\\Velim\\QEL";
constexpr const char kHelpValue[] = "HelpFile";

std::function<void(int)>& Hook() {
  static std::function<void(int)> hook;
  return hook;
}

QString HelpFile() {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kHelpKey, 0, KEY_READ, &key) != 0) return {};
  char file[520] = {};
  DWORD size = sizeof file - 1;
  DWORD type = 0;
  LONG rc = RegQueryValueEx(key, kHelpValue, nullptr, &type, reinterpret_cast<BYTE*>(file), &size);
  RegCloseKey(key);
  return rc == 0 ? QString::fromUtf8(file) : QString();
}

}  // namespace

void SetHelpHook(std::function<void(int)> hook) { Hook() = std::move(hook); }

void ShowHtmlHelp(int topic) {
  if (Hook()) return Hook()(topic);
  QString file = HelpFile();
  if (file.isEmpty()) return;
  QUrl url = QUrl::fromLocalFile(file);
  url.setFragment(QString::number(topic));
  QDesktopServices::openUrl(url);
}

void BindHelpKey(QWidget* widget, int topic) {
  auto* key = new QShortcut(QKeySequence::HelpContents, widget);
  key->setContext(Qt::WidgetWithChildrenShortcut);
  QObject::connect(key, &QShortcut::activated, widget, [topic] { ShowHtmlHelp(topic); });
}

}  // namespace linecfg
