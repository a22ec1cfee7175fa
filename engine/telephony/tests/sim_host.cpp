// sim-engine <settings.pym> [program.kx ...]: the stand-alone host with the
// simulated conference, fax, text-to-speech and recognition devices
// installed and written into the profile (beside what the profile holds)
// before the engine starts. QEL_SIM_DEVICES may give their counts as
// "conf=1 listenconf=0 fax=2 tts=1 vr=1" (any of them, the others default);
// "trunk=1" adds the simulated telephone's trunk and its media device;
// "board=cnf" or "board=dcb" puts the simulated board's voice channels, fax
// resources and CNF or DCB conferences in place of the simulated media, fax
// and conference devices; "board=msi" its MSI stations as the trunks.
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "engine/host_start.h"
#include "platform/dynlib.h"
#include "platform/text.h"
#include "velim/profile.h"
#include "velim/r4cnfconfscanner.h"
#include "velim/r4dcbconfscanner.h"
#include "velim/r4dxmediascanner.h"
#include "velim/r4fxfaxscanner.h"
#include "velim/r4mstrunkscanner.h"
#include "velim/scanmgr.h"
#include "velim/simdevices.h"
#include "velim/simscanners.h"

namespace {

// The simulated telephone's trunk and media, as its scanners write them.
bool scan_telephone(CTechProfile& profile) {
  static CQuietScanMonitor monitor;
  static CSimTrunkScanner trunk;
  static CSimMediaScanner media;
  return CScanMgr::RegisterScanner(trunk, monitor) && CScanMgr::RegisterScanner(media, monitor) &&
         CScanMgr::Scan(profile, monitor);
}

// The simulated board's voice channels, fax resources and conferences, or
// its MSI stations.
bool scan_board(CTechProfile& profile, const std::string& conferences) {
  static CQuietScanMonitor monitor;
  static CR4MsTrunkScanner stations;
  if (conferences == "msi")
    return CScanMgr::RegisterScanner(stations, monitor) && CScanMgr::Scan(profile, monitor);
  static CR4DxMediaScanner media;
  static CR4FxFaxScanner fax;
  static CR4DcbConfScanner dcb;
  static CR4CnfConfScanner cnf;
  CTechScanner& conf = conferences == "dcb" ? static_cast<CTechScanner&>(dcb) : cnf;
  return CScanMgr::RegisterScanner(media, monitor) && CScanMgr::RegisterScanner(fax, monitor) &&
         CScanMgr::RegisterScanner(conf, monitor) && CScanMgr::Scan(profile, monitor);
}

SimDeviceCounts counts_from_environment(bool* telephone, std::string* board) {
  SimDeviceCounts counts;
  const char* text = std::getenv("QEL_SIM_DEVICES");
  std::istringstream in(text ? text : "");
  for (std::string item; in >> item;) {
    const auto eq = item.find('=');
    const int n = eq == std::string::npos ? 0 : std::atoi(item.c_str() + eq + 1);
    const std::string name = item.substr(0, eq);
    if (name == "conf") counts.conf = n;
    else if (name == "listenconf") counts.listenConf = n;
    else if (name == "fax") counts.fax = n;
    else if (name == "tts") counts.tts = n;
    else if (name == "vr") counts.vr = n;
    else if (name == "trunk") *telephone = n > 0;
    else if (name == "board") *board = item.substr(eq + 1);
  }
  return counts;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: sim-engine <settings.pym> [program.kx ...]\n");
    return 1;
  }
  // The device layer reports through its client, the engine library.
  HMODULE lib = LoadLibrary("engine.dll");
  auto start = lib ? reinterpret_cast<PymDllStartFn>(GetProcAddress(lib, "PymDllStart")) : nullptr;
  CTechProfile profile;
  bool telephone = false;
  std::string board;
  const SimDeviceCounts counts = counts_from_environment(&telephone, &board);
  // A scan rewrites the profile's technologies: the telephone's comes first,
  // the simulated devices are written after it.
  const bool scanned = !telephone || scan_telephone(profile);
  const bool devices = scanned && (board.empty() ? SimDevicesInstall() && SimDevicesWriteProfile(profile, counts)
                                                 : scan_board(profile, board));
  if (!start || !devices || !profile.Save()) {
    std::fprintf(stderr, "sim-engine: the engine or the simulated devices could not be set up\n");
    return 1;
  }
  start(start_params_from_args(argc, argv));
}
