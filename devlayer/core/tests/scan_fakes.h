// Scanners and a progress monitor of the scan tests' own.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "velim/profile.h"
#include "velim/scanmgr.h"

namespace scantest {

// Finds 'devices' devices and names them "<tech>#<index>"; 'during' runs
// inside DoScan.
class FakeScanner : public CTechScanner {
 public:
  FakeScanner(TECHTYPE tech, RESTYPE res, int devices) : m_tech(tech), m_res(res), m_devices(devices) {}
  RESTYPE GetResType() override { return m_res; }
  TECHTYPE GetTechType() override { return m_tech; }
  // Names the devices from first upward through m_pProfile, which must be set before the call:
  // technology 2004 with first 0 and two devices gives "2004#0" and "2004#1". The count is set
  // only on success.
  bool DoScan(int first, int* count) override {
    // Runs before the failure check and before the first write, so a test sees the state that this
    // scanner has not touched yet.
    if (during) during();
    if (fails) return false;
    for (int i = 0; i < m_devices; ++i) {
      std::string name = std::to_string(m_tech) + "#" + std::to_string(first + i);
      if (!m_pProfile->SetDevStr(m_tech, first + i, REGID_DevName, name.c_str())) return false;
    }
    *count = m_devices;
    return true;
  }
  bool fails = false;
  std::function<void()> during;

 private:
  TECHTYPE m_tech;
  RESTYPE m_res;
  int m_devices;
};

// Turns each callback into one string, such as "done 2004 2" for two devices found, so a test can
// compare the whole order of a scan at once.
class RecordingScanMonitor : public CScanMonitor {
 public:
  void OnScanStart() override { events.push_back("start"); }
  void OnTechScanStart(TECHTYPE t) override { events.push_back("tech " + std::to_string(t)); }
  void OnTechScanEnd(TECHTYPE t, int n) override {
    events.push_back("done " + std::to_string(t) + " " + std::to_string(n));
  }
  void OnTechSkipped(TECHTYPE t) override { events.push_back("skip " + std::to_string(t)); }
  void OnScanEnd() override { events.push_back("end"); }
  std::vector<std::string> events;
};

}  // namespace scantest
