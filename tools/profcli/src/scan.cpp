/*
 * Runs a technology scan by building one long-lived list of scanner objects, registering each with
 * the scan manager and then scanning into a fresh CTechProfile. ScanProfile registers first and
 * gives up at the first refusal, so a scan starts only when every registration succeeded. The same
 * monitor is passed to both steps; CProfileScanMonitor turns its callbacks into log lines and
 * shorter console rows. The order of the list matters, because some scanners build on what earlier
 * ones found.
 */
#include "scan.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "outputs.h"
#include "velim/enum_names.h"
#include "velim/layer.h"
#include "velim/lhttsscanner.h"
#include "velim/nu8vrscanner.h"
#include "velim/osrvrscanner.h"
#include "velim/profile.h"
#include "velim/r4agtrunkscanner.h"
#include "velim/r4cnfconfscanner.h"
#include "velim/r4dcbconfscanner.h"
#include "velim/r4dxmediascanner.h"
#include "velim/r4fxfaxscanner.h"
#include "velim/r4gctrunkscanner.h"
#include "velim/r4grtfaxscanner.h"
#include "velim/r4hiztrunkscanner.h"
#include "velim/r4msconfscanner.h"
#include "velim/r4mstrunkscanner.h"
#include "velim/r4sitrunkscanner.h"
#include "velim/sapi5ttsscanner.h"
#include "velim/sapi5vrscanner.h"
#include "velim/sapittsscanner.h"
#include "velim/simscanners.h"
#include "velim/spvrscanner.h"
#include "velim/swvrscanner.h"
#include "velim/wavescanner.h"
#ifdef QEL_HAVE_JNI
#include "velim/nuttsscanner.h"
#include "velim/nuvrscanner.h"
#endif

namespace {

const char* ShortName(TECHTYPE tech) { return StripPrefix(TechTypeToStr(tech)); }

// The scanners live until the program ends, as the registrations do.
std::vector<std::unique_ptr<CTechScanner>>& Scanners() {
  // Allocated once and never deleted, so no scanner is destroyed at exit while the scan manager
  // may still refer to it.
  static auto* scanners = new std::vector<std::unique_ptr<CTechScanner>>;
  return *scanners;
}

// In the order the scan runs them.
bool RegisterAllScanners(CScanMonitor& monitor) {
  auto& all = Scanners();
  // A second call finds the list filled and registers the same objects again instead of building
  // new ones.
  if (all.empty()) {
    all.push_back(std::make_unique<CR4DxMediaScanner>());
    all.push_back(std::make_unique<CR4FxFaxScanner>());
    // After the voice and fax channels: its pairing needs their entries.
    all.push_back(std::make_unique<CR4AgTrunkScanner>());
    all.push_back(std::make_unique<CR4GcTrunkScanner>());
    all.push_back(std::make_unique<CR4SiTrunkScanner>());
    all.push_back(std::make_unique<CR4HizTrunkScanner>());
    all.push_back(std::make_unique<CR4GrtFaxScanner>());
    all.push_back(std::make_unique<CR4MsTrunkScanner>());
    all.push_back(std::make_unique<CR4MsConfScanner>());
    // DCB before CNF: CNF conferences are scanned only when there are no DCB ones.
    all.push_back(std::make_unique<CR4DcbConfScanner>());
    all.push_back(std::make_unique<CR4CnfConfScanner>());
    all.push_back(std::make_unique<CWaveScanner>());
    all.push_back(std::make_unique<CSimTrunkScanner>());
    all.push_back(std::make_unique<CSimMediaScanner>());
    all.push_back(std::make_unique<CSapiTtsScanner>());
    all.push_back(std::make_unique<CSapi5TTSScanner>());
    all.push_back(std::make_unique<CSapi5VRScanner>());
    all.push_back(std::make_unique<CSwVrScanner>());
    all.push_back(std::make_unique<CSPVrScanner>());
    all.push_back(std::make_unique<COsrVrScanner>());
    all.push_back(std::make_unique<CNu8VrScanner>());
    // Built only where a JDK was found; without a Java machine they warn.
#ifdef QEL_HAVE_JNI
    all.push_back(std::make_unique<CNuVrScanner>());
    all.push_back(std::make_unique<CNuTTSScanner>());
#endif
    // After the voice channels and wave devices it speaks on.
    all.push_back(std::make_unique<CLHTtsScanner>());
  }
  // Scanners are handed over by reference while the list keeps ownership. The first refusal ends
  // the loop, and ScanProfile then returns false without scanning.
  for (auto& scanner : all) {
    if (!CScanMgr::RegisterScanner(*scanner, monitor)) {
      std::fprintf(stderr, "CScanMgr::RegisterScanner(%s) failed\n", TechTypeToStr(scanner->GetTechType()));
      return false;
    }
  }
  return true;
}

}  // namespace

void CProfileScanMonitor::OnScanStart() {
  LogOut("\n%s\n\n", GetVUXVersion());
  ConsoleOut("\nBegin technology scanning.\n");
}

void CProfileScanMonitor::OnTechScanStart(TECHTYPE tech) {
  LogOut("** Start scan for %s technology\n", ShortName(tech));
}

void CProfileScanMonitor::OnTechScanEnd(TECHTYPE tech, int devCount) {
  // Only 1 takes the singular: a count of 0 prints "0 Resources found", a count of 1 prints "1
  // Resource found".
  const char* plural = devCount == 1 ? "" : "s";
  LogOut("** %s %d Resource%s found\n\n\n", ShortName(tech), devCount, plural);
  // The name is padded to 12 columns so the counts line up with the rows of skipped technologies:
  // "SimMedia" gets four blanks, then the separating one.
  ConsoleOut("%-12s %d Resource%s found\n", ShortName(tech), devCount, plural);
}

void CProfileScanMonitor::OnTechSkipped(TECHTYPE tech) {
  // The heading goes out before the first skipped technology only. The flag is never set back to
  // true, so one monitor object prints it at most once.
  if (m_bSkippedHeader) ConsoleOut("These technologies are skipped in Velim.ini [ProfileExcludeTechnologies]\n");
  m_bSkippedHeader = false;
  LogOut("** Skipping technology %s\n", ShortName(tech));
  ConsoleOut("%-12s technology skipped\n", ShortName(tech));
}

void CProfileScanMonitor::OnScanEnd() { ConsoleOut("Technology scanning complete.\n\n"); }

bool ScanProfile(CScanMonitor& monitor) {
  if (!RegisterAllScanners(monitor)) return false;
  CTechProfile profile;
  return CScanMgr::Scan(profile, monitor);
}
