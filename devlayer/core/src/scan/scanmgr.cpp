// CScanMgr: registration of the technology scanners and the scan itself.
#include "scanmgr_internal.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <new>

#include "platform/error.h"
#include "platform/sync.h"
#include "scanprevious.h"
#include "velim/layer.h"
#include "velim/profile.h"

namespace {
ScanMgrData g_data;
constexpr const char* kScanMutexName = "Tarnwick.Mutex.VUX.Scan";

// The work is done once and its result kept: after a failed load, later calls return false without
// reading the list again, until Reset clears initDone.
bool Init() {
  ScanMgrData& d = g_data;
  if (d.initDone) return d.initOk;
  d.initDone = true;
  d.scanners = new (std::nothrow) std::vector<std::pair<TECHTYPE, CTechScanner*>>();
  if (!d.scanners) return d.initOk = (SCANSTORE(), StlErr_(1, "new VECSCANNERS"));
  return d.initOk = LoadExclusions(d);
}

bool WriteRootStamps(CTechProfile& profile) {
  std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  char stamp[64];
  // tm_mon counts from 0 and tm_year from 1900, so month 2 and year 124 are written as 03 and
  // 2024.
  std::snprintf(stamp, sizeof stamp, "%02d/%02d/%04d %02d:%02d:%02d", t.tm_mon + 1, t.tm_mday,
                t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
  return profile.CdRoot() && profile.SetStr(REGID_ScanDateTime, stamp) &&
         profile.SetStr(REGID_VelimBuildDate, GetVUXVersion());
}

// One registered scanner; false ends the scan.
bool ScanOne(ScanMgrData& d, TECHTYPE tech, CTechScanner& scanner) {
  d.monitor->OnTechScanStart(tech);
  int n = 0;
  if (!scanner.Scan(*d.profile) || !d.profile->CdTech(tech) ||
      !d.profile->GetInt(REGID_DevCount, &n))
    return false;
  d.monitor->OnTechScanEnd(tech, n);
  // A technology without devices takes no place in the list, which keeps positions consecutive:
  // device counts of 2, 0 and 1 use positions 0 and 1 and leave a TechCount of 2.
  if (n == 0) return true;
  if (!d.profile->Cd(REGID_TechTypes, ProfileNumber(d.position)) ||
      !d.profile->SetInt(REGID_TechType, tech))
    return false;
  ++d.position;
  return true;
}

bool RunScanners(ScanMgrData& d) {
  try {
    // After the first failure status stays false and the remaining scanners are passed over.
    for (auto [tech, scanner] : *d.scanners)
      if (d.status) d.status = ScanOne(d, tech, *scanner);
  } catch (...) {
    // Turning an exception into a plain failure lets ScanLocked go on to restore the previous
    // profile.
    return SCANSTORE(), StlErr_(10, "CScanMgr::Scan, for_each");
  }
  return d.status && d.profile->CdRoot() && d.profile->SetInt(REGID_TechCount, d.position);
}

// Under the scan mutex: the new profile replaces the old one only when
// every step succeeded.
bool ScanLocked(ScanMgrData& d, CTechProfile& profile) {
  // Keep has to run before Create, which deletes the files that Keep reads into memory.
  CPreviousProfile previous;
  previous.Keep();
  bool ok = profile.Create() && previous.KeepFiles() && WriteRootStamps(profile) &&
            RunScanners(d);
  if (!ok) previous.Restore(profile);
  return ok;
}
}  // namespace

ScanMgrData& ScanData() { return g_data; }

bool CScanMgr::RegisterScanner(CTechScanner& scanner, CScanMonitor& monitor) {
  if (!Init()) return false;
  TECHTYPE tech = scanner.GetTechType();
  // An excluded technology counts as success for the caller; the monitor is told, and the scanner
  // is not stored.
  if (IsTechTypeIgnored(tech)) {
    monitor.OnTechSkipped(tech);
    return true;
  }
  auto& v = *g_data.scanners;
  if (std::find(v.begin(), v.end(), std::make_pair(tech, &scanner)) != v.end())
    return SCANSTORE(), Err_(5, "Internal error: TechType already registered");
  try {
    v.emplace_back(tech, &scanner);
    return true;
  } catch (...) {
    return SCANSTORE(), StlErr_(6, "CScanMgr::RegisterScanner");
  }
}

bool CScanMgr::Scan(CTechProfile& profile, CScanMonitor& monitor) {
  monitor.OnScanStart();
  if (!Init()) return false;
  ScanMgrData& d = g_data;
  d.profile = &profile;
  d.position = 0;
  d.status = true;
  d.monitor = &monitor;
  // The name's existence is the lock, so a second scan is refused at once and does not wait.
  // CreateMutex returns a valid handle in that case too, which is why both branches reach
  // CloseHandle. GetLastError must directly follow, before another call can change it.
  HANDLE mutex = CreateMutex(nullptr, TRUE, kScanMutexName);
  if (!mutex) return SCANSTORE(), Win32Err_(8, "CreateMutex");
  bool ok;
  if (GetLastError() == ERROR_ALREADY_EXISTS)
    ok = (SCANSTORE(), Err_(9, "Scan already in progress. You can only run one scanner at a time."));
  else
    ok = ScanLocked(d, profile);
  CloseHandle(mutex);
  monitor.OnScanEnd();
  d.profile = nullptr;
  d.monitor = nullptr;
  return ok;
}

// Searches the filled part of the array alone. Before Init has loaded the list the count is 0 and
// no technology is ignored.
bool CScanMgr::IsTechTypeIgnored(TECHTYPE tech) {
  const ScanMgrData& d = g_data;
  return std::find(d.excluded, d.excluded + d.excludedCount, tech) != d.excluded + d.excludedCount;
}

// Frees the vector but not the scanners it points to, which were registered by reference. The
// fresh data makes the next Init read the exclusion list again.
void CScanMgr::Reset() {
  delete g_data.scanners;
  g_data = ScanMgrData();
}
