/*
 * Looks an option up under the Options section of the user's profile key and gives the caller's
 * default when the read fails.
 */
#include "debugger/debug_options.h"

#include <string>

#include "platform/registry.h"

std::int32_t RegistryDebugOptions::Read(const char* valueName, std::int32_t def) {
  DWORD value = 0;
  std::string key = std::string(kWorkbenchProfileKey) + "\\" + kDebugOptionsSection;
  if (!plat::RegGetDword(HKEY_CURRENT_USER, key, valueName, value)) return def;
  return static_cast<std::int32_t>(value);
}
