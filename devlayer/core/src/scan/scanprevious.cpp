// Keeping the previous profile through a scan.
#include "scanprevious.h"

#include <cerrno>
#include <cstring>

#include "inikeys/ini_keys.h"
#include "platform/path.h"
#include "scanmgr_internal.h"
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
  std::string dir = ProfileDir();
  std::string bin = dir.empty() ? dir : plat::ResolvePath(dir + "/Profile.bin");
  std::string str = dir.empty() ? dir : plat::ResolvePath(dir + "/Profile.str");
  m_bHad = !bin.empty() && !str.empty() && plat::ReadWholeFile(bin, m_bin) &&
           plat::ReadWholeFile(str, m_str);
  m_binPath = bin;
  m_strPath = str;
}

bool CPreviousProfile::KeepFiles() {
  if (!m_bHad) return true;
  if (plat::WriteFileAtomic(m_binPath, m_bin) && plat::WriteFileAtomic(m_strPath, m_str))
    return true;
  return SCANSTORE(), Err_(11, "CScanMgr::Scan, cannot keep the previous profile '%s': %s",
                           m_binPath.c_str(), std::strerror(errno));
}

void CPreviousProfile::Restore(CProfile& profile) {
  if (m_bHad)
    profile.Load();
  else
    profile.Create();
}
