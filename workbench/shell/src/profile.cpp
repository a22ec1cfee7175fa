/*
 * Reads and writes settings in the registry, with one key per section under a common root for the
 * current user. The getters return the caller's default when a value cannot be read, and the
 * writers report success. MachineValue reads from the machine's key instead.
 */
#include "wbshell/profile.h"

#include "platform/error.h"
#include "platform/registry.h"

namespace wb {
namespace {

std::string SectionKey(const std::string& section) { return std::string(kProfileRoot) + "\\" + section; }

}  // namespace

int Profile::GetInt(const std::string& section, const std::string& key, int def) {
  DWORD value = 0;
  if (!plat::RegGetDword(HKEY_CURRENT_USER, SectionKey(section), key, value)) return def;
  // Integers are stored as unsigned and cast back, so a negative one, such as the position of a
  // window left of the screen, survives the round trip.
  return static_cast<int>(value);
}

std::string Profile::GetString(const std::string& section, const std::string& key, const std::string& def) {
  std::string value;
  if (!plat::RegGetString(HKEY_CURRENT_USER, SectionKey(section), key, value)) return def;
  return value;
}

bool Profile::WriteInt(const std::string& section, const std::string& key, int value) {
  return plat::RegSetDword(HKEY_CURRENT_USER, SectionKey(section), key, static_cast<DWORD>(value));
}

bool Profile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  return plat::RegSetString(HKEY_CURRENT_USER, SectionKey(section), key, value);
}

// Does nothing if the section does not exist; a value that is already absent is passed over as
// well.
void Profile::DeleteValue(const std::string& section, const std::string& key) {
  HKEY opened = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, SectionKey(section).c_str(), 0, KEY_WRITE, &opened) != ERROR_SUCCESS) return;
  RegDeleteValue(opened, key.c_str());
  RegCloseKey(opened);
}

// An empty result can mean a missing value or an empty one.
std::string MachineValue(const std::string& name) {
  std::string value;
  if (!plat::RegGetString(HKEY_LOCAL_MACHINE, kQelKey, name, value)) return {};
  return value;
}

}  // namespace wb
