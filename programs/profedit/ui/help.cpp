#include "help.h"

#include <QDir>

#include "help_window.h"
#include "platform/registry.h"

namespace profedit {
namespace {

constexpr const char kHelpKey[] = "Software\\Halvern\\Velim\\ProfEdit";
constexpr const char kHelpValue[] = "HelpFile";
constexpr const char kDefaultHelpFile[] = "profedit.chm";
constexpr DWORD kMaxHelpPath = 520;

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

qelinstall::HelpTarget HelpPage(int topic) {
  // The guide's topics of this program are named after it.
  const std::string name = "profedit-" + std::to_string(topic);
  const std::string registered = RegisteredHelpFile();
  if (!registered.empty()) return qelinstall::HelpTopicIn(registered, name);
  // The guide installed beside the program, before the file in the working folder.
  const std::string installed = qelinstall::InstalledDefault(kHelpValue);
  if (!installed.empty()) return qelinstall::HelpTopicIn(installed, name);
  return {QDir::current().absoluteFilePath(kDefaultHelpFile).toStdString(), {}};
}

void ShowHelp(int topic) { qthelp::ShowPage(HelpPage(topic)); }

}  // namespace profedit
