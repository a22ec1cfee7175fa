#include "wbshell/installation.h"

#include <filesystem>

#include "platform/debug.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "wbhelpers/installation_values.h"
#include "wbshell/profile.h"

namespace wb {

std::string ReadInstallDirectory() {
  // The installation beside the program answers when the machine has no key.
  std::string installed = InstalledDefault("InstallDirectory");
  HKEY key = nullptr;
  LONG rc = RegOpenKeyEx(HKEY_LOCAL_MACHINE, kQelKey, 0, KEY_READ, &key);
  if (rc != 0 && !installed.empty()) return installed;
  if (rc != 0) {
    MessageBox(0, plat::Format("Cannot find installation at %s, error %d.", kQelKey, static_cast<int>(rc)).c_str(),
               "workbench", MB_OK | MB_ICONWARNING);
    return {};
  }
  char value[520] = {};
  DWORD size = sizeof value - 1, type = 0;
  rc = RegQueryValueEx(key, "InstallDirectory", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  bool read = rc == 0 && (type == REG_SZ || type == REG_EXPAND_SZ);
  if ((!read || !value[0]) && !installed.empty()) return installed;
  if (!read) {
    MessageBox(0, plat::Format("Cannot find InstallDirectory at %s, error %d.", kQelKey, static_cast<int>(rc)).c_str(),
               "workbench", MB_OK | MB_ICONWARNING);
    return {};
  }
  return plat::NormalizeSeparators(value);
}

std::string ProgramDirectory() { return plat::DirName(plat::ExecutablePath()); }

std::string InstalledProgram(const std::string& name) { return plat::JoinPath(ProgramDirectory(), name); }

std::string HelpPage(int topic) {
  std::string file = plat::NormalizeSeparators(InstallationValue("HelpFile"));
  if (file.empty()) return {};
  std::error_code ec;
  if (!std::filesystem::is_directory(file, ec)) return file;
  // A topic without a page of its own opens the guide's contents.
  std::string page = plat::JoinPath(file, std::to_string(topic) + ".html");
  return std::filesystem::exists(page, ec) ? page : plat::JoinPath(file, "index.html");
}

}  // namespace wb
