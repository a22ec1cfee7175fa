// A scan empties the profile in memory and builds the new one there; the
// previous profile's files stay on disk untouched, and a scan that fails
// brings the previous profile back into the store.
#pragma once

class CProfile;

class CPreviousProfile {
 public:
  // Notes whether the profile's files are there now.
  void Keep();
  // The previous profile in the store again (an empty one when there were no files).
  void Restore(CProfile& profile);

 private:
  bool m_bHad = false;
};
