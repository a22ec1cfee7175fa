#include "help.h"

#include <QDesktopServices>
#include <QDir>
#include <QUrl>

#include "platform/registry.h"

namespace profedit {
namespace {

constexpr const char kHelpKey[] = "Software\\Halvern\\Velim\\ProfEdit";
constexpr const char kHelpValue[] = "HelpFile";
constexpr const char kDefaultHelpFile[] = "profedit.chm";
constexpr DWORD kMaxHelpPath = 520;

std::function<void(int)>& Hook() {
  static std::function<void(int)> hook;
  return hook;
}

std::string RegisteredHelpFile() {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kHelpKey, 0, KEY_READ, &key) != 0) return {};
  char file[kMaxHelpPath] = {};
  DWORD size = sizeof file - 1;
  DWORD type = 0;
  const LONG rc = RegQueryValueEx(key, kHelpValue, nullptr, &type, reinterpret_cast<BYTE*>(file), &size);
  RegCloseKey(key);
  return rc == 0 ? std::string(file) : std::string();
}

}  // namespace

std::string HelpFile() {
  const std::string registered = RegisteredHelpFile();
  return registered.empty() ? kDefaultHelpFile : registered;
}

void SetHelpHook(std::function<void(int)> hook) { Hook() = std::move(hook); }

void ShowHelp(int topic) {
  if (Hook()) {
    Hook()(topic);
    return;
  }
  QUrl url = QUrl::fromLocalFile(QDir::current().absoluteFilePath(QString::fromStdString(HelpFile())));
  url.setFragment(QString("topic%1").arg(topic));
  QDesktopServices::openUrl(url);
}

}  // namespace profedit
