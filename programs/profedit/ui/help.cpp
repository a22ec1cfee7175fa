#include "help.h"

#include <QDesktopServices>
#include <QDir>
#include <QUrl>

#include "installation/installation_values.h"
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

std::string HelpFile(int topic) {
  const std::string registered = RegisteredHelpFile();
  if (!registered.empty()) return registered;
  // The guide installed beside the program, before the file in the working folder.
  const std::string installed =
      qelinstall::InstalledDefault("HelpFile").empty() ? std::string() : qelinstall::HelpPage(topic);
  return installed.empty() ? kDefaultHelpFile : installed;
}

void SetHelpHook(std::function<void(int)> hook) { Hook() = std::move(hook); }

void ShowHelp(int topic) {
  if (Hook()) {
    Hook()(topic);
    return;
  }
  QUrl url = QUrl::fromLocalFile(QDir::current().absoluteFilePath(QString::fromStdString(HelpFile(topic))));
  url.setFragment(QString("topic%1").arg(topic));
  QDesktopServices::openUrl(url);
}

}  // namespace profedit
