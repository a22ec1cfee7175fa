// The workbench's per-user settings: sections under HKEY_CURRENT_USER
// "Software\Halvern\Velim\workbench", integers as DWORD values and texts as
// strings, each read with a default when absent. The installation's own key
// under HKEY_LOCAL_MACHINE and the per-user toolbar states sit beside it.
#pragma once
#include <string>

namespace wb {

constexpr const char kProfileRoot[] = "Software\\Halvern\\Velim\\workbench";
constexpr const char kQelKey[] = "Software\\Halvern\\Velim\\QEL";
constexpr const char kToolbarStatesKey[] = "Software\\Halvern\\Velim\\QEL\\ToolbarStates";

class Profile {
 public:
  static int GetInt(const std::string& section, const std::string& key, int def);
  static std::string GetString(const std::string& section, const std::string& key, const std::string& def);
  static bool WriteInt(const std::string& section, const std::string& key, int value);
  static bool WriteString(const std::string& section, const std::string& key, const std::string& value);
  static void DeleteValue(const std::string& section, const std::string& key);
};

// A text value of the installation's key, empty when the key or the value
// is missing.
std::string MachineValue(const std::string& name);

}  // namespace wb
