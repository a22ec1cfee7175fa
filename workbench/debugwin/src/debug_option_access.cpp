/*
 * Reads and switches debugger options in two places: the debug client, and registry values under
 * the current user's workbench profile. Get and Set touch just the client, Store and Forget just
 * the registry, and the free functions at the end combine the two. kDebugOptionRows ties an option
 * number to its registry value name.
 */
#include "debugwin/debug_option_access.h"

#include <string>

#include "debugger/debug_client.h"
#include "platform/error.h"
#include "platform/registry.h"

namespace {

std::string OptionsKey() { return std::string(kWorkbenchProfileKey) + "\\" + kDebugOptionsSection; }

const char* ValueName(std::int32_t option) {
  for (const DebugOptionRow& row : kDebugOptionRows)
    if (row.option == option) return row.valueName;
  // An option without a row has no stored value; TurnOffForThisRun then skips the registry step.
  return nullptr;
}

}  // namespace

std::int32_t ServerDebugOptions::Get(std::int32_t option, std::int32_t& value) { return DebugGetOption(option, &value); }

std::int32_t ServerDebugOptions::Set(std::int32_t option, std::int32_t value) { return DebugSetOption(option, value); }

void ServerDebugOptions::Store(const char* valueName, std::int32_t value) {
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, OptionsKey().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return;
  const DWORD v = static_cast<DWORD>(value);
  RegSetValueEx(key, valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
  RegCloseKey(key);
}

void ServerDebugOptions::Forget(const char* valueName) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, OptionsKey().c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
  RegDeleteValue(key, valueName);
  RegCloseKey(key);
}

bool OptionOn(DebugOptionAccess& access, std::int32_t option) {
  std::int32_t value = 0;
  // A failed read counts as on, so only a successful read of zero gives false.
  return access.Get(option, value) != 0 || value != 0;
}

// The flags run parallel to kDebugOptionRows: on[i] belongs to row i.
void ApplyAutoBreakpoints(DebugOptionAccess& access, const bool (&on)[std::size(kDebugOptionRows)]) {
  for (std::size_t i = 0; i < std::size(kDebugOptionRows); ++i) {
    access.Set(kDebugOptionRows[i].option, on[i] ? 1 : 0);
    access.Store(kDebugOptionRows[i].valueName, on[i] ? 1 : 0);
  }
}

void TurnOffForThisRun(DebugOptionAccess& access, std::int32_t option) {
  access.Set(option, 0);
  if (const char* name = ValueName(option)) access.Forget(name);
}
