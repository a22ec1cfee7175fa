// A scan empties the profile and builds the new one in its place; the
// previous profile's files stay on disk throughout, and a scan that fails
// brings the previous profile back into the store.
#pragma once
#include <string>

class CProfile;

class CPreviousProfile {
 public:
  // Reads the profile's files as they are now (none when absent).
  void Keep();
  // Writes them back after the profile was emptied, which deleted them.
  bool KeepFiles();
  // The previous profile in the store again (an empty one when there were no files).
  void Restore(CProfile& profile);

 private:
  bool m_bHad = false;
  std::string m_binPath, m_strPath, m_bin, m_str;
};
