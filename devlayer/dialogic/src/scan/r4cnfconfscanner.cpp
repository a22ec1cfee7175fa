// CR4CnfConfScanner: the conferences of the first CNF board, when the
// profile holds no DCB conferences.
#include "velim/r4cnfconfscanner.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "vendor/cnf.h"
#include "vendor/srl.h"
#include "velim/enum_names.h"
#include "velim/profile.h"

namespace {
// Enters the conferences of one CNF board, but only when the profile counts no DCB conferences, so
// a DCB scan has to come first to have its say. DoScan opens board 1, ScanCNFBoard asks it for its
// conference count, and WriteConfDevInfo writes the entries, starting at firstTechIndex plus the
// *devCount passed in.
constexpr int kTextSize = 64;
constexpr int kNameSize = 32;
constexpr long kWaitMs = 5000;
constexpr int kOpenTimeoutMs = 1000;
}  // namespace

CR4CnfConfScanner::~CR4CnfConfScanner() = default;

bool CR4CnfConfScanner::IsCnfAllowed() {
  int dcb = 0;
  // A count that cannot be read is taken as 0, which allows the CNF scan.
  if (!m_pProfile->GetTechInt(TECHTYPE_R4DcbConf, REGID_DevCount, &dcb)) dcb = 0;
  return dcb < 1;
}

bool CR4CnfConfScanner::DoScan(int firstTechIndex, int* devCount) {
  if (!IsCnfAllowed()) return true;
  char name[kNameSize];
  std::snprintf(name, sizeof name, "%s%d", "cnfB", 1);
  const int handle = cnf_OpenEx(name, nullptr, nullptr, 0);
  // A board that does not open is an empty scan, not a failure.
  if (handle == -1) return true;
  ScanCNFBoard(1, handle, firstTechIndex, devCount);
  cnf_Close(handle, nullptr);
  return true;
}

bool CR4CnfConfScanner::ScanCNFBoard(int board, int handle, int first, int* devCount) {
  // The answer comes as an event, so the wait of up to 5 seconds must follow the request, and the
  // event's type is checked before its data is used.
  if (cnf_GetDeviceCount(handle, nullptr) == -1 || sr_waitevt(kWaitMs) < 0) return false;
  if (sr_getevttype(0) != CNFEV_GET_DEVICE_COUNT) return false;
  const void* data = sr_getevtdatap(0);
  if (!data) return false;
  uint32_t conferences = 0;
  std::memcpy(&conferences, static_cast<const char*>(data) + 16, sizeof conferences);
  WriteConfDevInfo(first + *devCount, board, static_cast<int>(conferences));
  *devCount += static_cast<int>(conferences);
  return true;
}

bool CR4CnfConfScanner::WriteConfDevInfo(int first, int board, int count) {
  CTechProfile& p = *m_pProfile;
  const TECHTYPE tech = TECHTYPE_R4CnfConf;
  const char* techName = StripPrefix(TechTypeToStr(tech));
  for (int j = 1; j <= count; ++j) {
    // Conferences count from 1 but fill indexes from first: with first 10, j = 1 gives index 10
    // and the name cnfB1C1.
    const int index = first + j - 1;
    char name[kNameSize], description[kTextSize];
    std::snprintf(name, sizeof name, "cnfB%dC%d", board, j);
    std::snprintf(description, sizeof description, "%s %s Conf#%d", techName, name, j);
    if (!p.SetDevStr(tech, index, REGID_DialogicDevName, name) ||
        !p.SetDevStr(tech, index, REGID_Description, description) || !p.SetDevStr(tech, index, REGID_DevName, name) ||
        !p.SetDevInt(tech, index, REGID_BoardIndex, board) || !p.SetDevInt(tech, index, REGID_SubDevIndex, j) ||
        !SetVirtualListen(p, tech, index) || !p.SetDevInt(tech, index, REGID_R4CnfConfOpenTimeout, kOpenTimeoutMs))
      return false;
  }
  return true;
}
