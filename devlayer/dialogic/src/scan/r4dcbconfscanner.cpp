// CR4DcbConfScanner: the conferences of every DSP of the DCB boards.
#include "velim/r4dcbconfscanner.h"

#include <cstdio>

#include "vendor/dcb.h"
#include "vendor/srl.h"

namespace {
// Opens the DSPs of each DCB board by name, counting from 1, and turns the free resources of each
// into a number of conferences. The base class writes these, and *devCount moves the next DSP's
// first index past them.
constexpr int kDcbNameSize = 64;
}  // namespace

CR4DcbConfScanner::~CR4DcbConfScanner() = default;

// Half the resources, except for the listed values: 9 gives 3 instead of 4, 12 gives 5 instead of
// 6, and 10 gives 5.
int CR4DcbConfScanner::ConferencesFor(int freeResources) {
  if (freeResources == 9) return 3;
  if (freeResources == 12 || freeResources == 16) return 5;
  return freeResources / 2;
}

bool CR4DcbConfScanner::DoScan(int firstTechIndex, int* devCount) {
  int boards = 0;
  if (sr_getboardcnt("DCB", &boards) < 0) return true;
  for (int b = 1; b <= boards; ++b) {
    for (int d = 1;; ++d) {
      char name[kDcbNameSize];
      std::snprintf(name, sizeof name, "dcbB%dD%d", b, d);
      const int handle = dcb_open(name, 0);
      // The first DSP that does not open ends its board; one whose count cannot be read is only
      // skipped.
      if (handle < 0) break;
      int free = 0;
      if (dcb_dsprescount(handle, &free) < 0) {
        dcb_close(handle);
        continue;
      }
      if (dcb_close(handle) < 0) continue;
      const int conferences = ConferencesFor(free);
      WriteConfDevInfo(firstTechIndex + *devCount, name, b, d, conferences);
      *devCount += conferences;
    }
  }
  return CR4ConfScanner::DoScan(firstTechIndex, devCount);
}
