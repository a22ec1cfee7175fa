// Child program of the scan tests: runs a scan whose one scanner prints
// "scanning" and waits until the file named by argv[1] exists.
#include <unistd.h>

#include <cstdio>

#include "platform/dynlib.h"

#include "../scan_fakes.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  // The layer reports to a client module that is already loaded.
  if (!LoadLibrary("velimclient_full.dll")) return 5;
  scantest::FakeScanner scanner(TECHTYPE_WaveMedia, RESTYPE_Media, 1);
  scanner.during = [&] {
    std::printf("scanning\n");
    std::fflush(stdout);
    for (int i = 0; i < 1000 && access(argv[1], F_OK) != 0; ++i) usleep(10000);
  };
  scantest::RecordingScanMonitor monitor;
  CTechProfile profile;
  if (!CScanMgr::RegisterScanner(scanner, monitor)) return 3;
  return CScanMgr::Scan(profile, monitor) ? 0 : 4;
}
