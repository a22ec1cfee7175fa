// CR4MsConfScanner: the conferences of the MSI boards.
#include "velim/r4msconfscanner.h"

#include <cstdio>

#include "vendor/msi.h"
#include "vendor/srl.h"

namespace {
// Counts the conferences of the MSI boards from their DSP resources, writes one profile entry per
// board and then passes the running count on to the base scan.
constexpr int kMsConfNameSize = 64;
}  // namespace

CR4MsConfScanner::~CR4MsConfScanner() = default;

bool CR4MsConfScanner::DoScan(int firstTechIndex, int* devCount) {
  int boards = 0;
  if (sr_getboardcnt("MSI", &boards) < 0) return true;
  for (int b = 1; b <= boards; ++b) {
    char name[kMsConfNameSize];
    std::snprintf(name, sizeof name, "msiB%d", b);
    const int handle = ms_open(name, 0);
    if (handle < 0) break;
    int resources = 0;
    if (ms_dsprescount(handle, &resources) < 0) {
      ms_close(handle);
      continue;
    }
    if (ms_close(handle) < 0) continue;
    // Two DSP resources are counted as one conference, rounded down: 9 resources give 4
    // conferences.
    const int conferences = resources / 2;
    WriteConfDevInfo(firstTechIndex + *devCount, name, b, 1, conferences);
    *devCount += conferences;
  }
  return CR4ConfScanner::DoScan(firstTechIndex, devCount);
}
