// Keeping the previous profile through a scan.
#include "scanprevious.h"

#include <string>

#include "inikeys/ini_keys.h"
#include "platform/path.h"
#include "velim/profile.h"

namespace {
// The profile directory as the profile reads it ([Profile] Path of Velim.INI,
// below the Windows directory when relative), found without loading the
// store, which would report files that are not there yet.
std::string ProfileDir() {
  std::string path = ini_read(ini_key::Profile_Path);
  if (path.empty() || plat::NormalizeSeparators(path).front() == '/') return path;
  return plat::WindowsDir() + "/" + path;
}
}  // namespace

void CPreviousProfile::Keep() {
  const std::string dir = ProfileDir();
  m_bHad = !dir.empty() && !plat::ResolvePath(dir + "/Profile.bin").empty() &&
           !plat::ResolvePath(dir + "/Profile.str").empty();
}

void CPreviousProfile::Restore(CProfile& profile) {
  if (m_bHad)
    profile.Load();
  else
    profile.Empty();
}
