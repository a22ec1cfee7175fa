// rm-profile: writes the device profile of the telephony tests: the wave
// media devices that Velim.INI [WaveScanner] lists. The engine library is
// linked in as the device layer's client, which reports its errors.
#include <cstdio>

#include "velim/profile.h"
#include "velim/scanmgr.h"
#include "velim/wavescanner.h"

int main() {
  CTechProfile profile;
  CWaveScanner scanner;
  CQuietScanMonitor monitor;
  if (!CScanMgr::RegisterScanner(scanner, monitor) || !CScanMgr::Scan(profile, monitor) || !profile.Save()) {
    std::fprintf(stderr, "rm-profile: the profile could not be written\n");
    return 1;
  }
  return 0;
}
