// rm-profile: writes the device profile of the telephony tests: the wave
// media devices that Velim.INI [WaveScanner] lists. The engine library is
// linked in as the device layer's client, which reports its errors.
#include <cstdio>

#include "velim/profile.h"
#include "velim/scanmgr.h"
#include "velim/wavescanner.h"

namespace {

class QuietMonitor : public CScanMonitor {
 public:
  void OnScanStart() override {}
  void OnTechScanStart(TECHTYPE) override {}
  void OnTechScanEnd(TECHTYPE, int) override {}
  void OnTechSkipped(TECHTYPE) override {}
  void OnScanEnd() override {}
};

}  // namespace

int main() {
  CTechProfile profile;
  CWaveScanner scanner;
  QuietMonitor monitor;
  if (!CScanMgr::RegisterScanner(scanner, monitor) || !CScanMgr::Scan(profile, monitor) || !profile.Save()) {
    std::fprintf(stderr, "rm-profile: the profile could not be written\n");
    return 1;
  }
  return 0;
}
