// Keeping the previous profile through a scan.
#include "scanprevious.h"

#include <string>

#include "platform/ini.h"
#include "platform/path.h"
#include "velim/profile.h"

namespace {
// The profile directory as the profile reads it ([Profile] Path of Velim.INI,
// below the Windows directory when relative), found without loading the
// store, which would report files that are not there yet.
std::string ProfileDir() {
  char buf[MAX_PATH] = {};
  GetPrivateProfileString("Profile", "Path", "", buf, MAX_PATH, "Velim.INI");
  std::string path = buf;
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
