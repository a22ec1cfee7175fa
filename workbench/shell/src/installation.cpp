/*
 * Finds where the product is installed and where its programs lie. The machine's registry key
 * comes first, then the default from the installation beside the program, and a warning box only
 * when neither answers. Programs are looked up beside the running executable, not in the install
 * directory.
 */
#include "wbshell/installation.h"

#include "installation/installation_values.h"
#include "platform/debug.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "wbshell/profile.h"

namespace wb {

std::string ReadInstallDirectory() {
  // The installation beside the program answers when the machine has no key.
  std::string installed = qelinstall::InstalledDefault("InstallDirectory");
  HKEY key = nullptr;
  LONG rc = RegOpenKeyEx(HKEY_LOCAL_MACHINE, kQelKey, 0, KEY_READ, &key);
  if (rc != 0 && !installed.empty()) return installed;
  if (rc != 0) {
    MessageBox(0, plat::Format("Cannot find installation at %s, error %d.", kQelKey, static_cast<int>(rc)).c_str(),
               "workbench", MB_OK | MB_ICONWARNING);
    return {};
  }
  char value[520] = {};
  // One byte is held back from the zeroed buffer, so the value ends in a null even if the registry
  // holds it without one.
  DWORD size = sizeof value - 1, type = 0;
  rc = RegQueryValueEx(key, "InstallDirectory", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  bool read = rc == 0 && (type == REG_SZ || type == REG_EXPAND_SZ);
  // An empty value is treated like an unreadable one as long as the default can replace it.
  if ((!read || !value[0]) && !installed.empty()) return installed;
  if (!read) {
    MessageBox(0, plat::Format("Cannot find InstallDirectory at %s, error %d.", kQelKey, static_cast<int>(rc)).c_str(),
               "workbench", MB_OK | MB_ICONWARNING);
    return {};
  }
  // An empty value with no default gets here and gives an empty path without a warning.
  return plat::NormalizeSeparators(value);
}

std::string ProgramDirectory() { return plat::DirName(plat::ExecutablePath()); }

std::string InstalledProgram(const std::string& name) { return plat::JoinPath(ProgramDirectory(), name); }

}  // namespace wb
