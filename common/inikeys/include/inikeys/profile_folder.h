// The device profile's folder as Velim.INI names it ([Profile] Path; a
// relative path is below the Windows directory), and whether a profile
// (Profile.bin) is there: what the device layer reads its profile from.
#pragma once
#include <string>

#include "inikeys/ini_keys.h"
#include "platform/path.h"

namespace ini_key {

// Empty when Velim.INI names no folder.
inline std::string NamedProfileFolder() {
  std::string path = plat::NormalizeSeparators(ini_read(Profile_Path));
  if (path.empty() || path[0] == '/') return path;
  return plat::JoinPath(plat::WindowsDir(), path);
}

inline bool HoldsProfile(const std::string& folder) {
  return !folder.empty() && !plat::ResolvePath(plat::JoinPath(folder, "Profile.bin")).empty();
}

}  // namespace ini_key
