// Child program of the device-manager tests: opens fax resources 0 to 3 of
// the tests' own fax technology through the manager.
//   devmgr_holder hold   open as many as are free, print "opened <n>", then
//                        keep them until killed
//   devmgr_holder try    open as many as are free, print "opened <n>", close
//                        them and exit
#include <cstdio>
#include <cstring>
#include <vector>

#include "../devmgr_fakes.h"
#include "platform/dynlib.h"
#include "platform/process.h"
#include "velim/devmgr.h"

using FakeFax = mgrtest::FakeTech<TECHTYPE_R4FxFax, RESTYPE_Fax>;

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  // The layer reports to a client module that is already loaded.
  if (!LoadLibrary("velimclient_full.dll")) return 7;
  SetDevClass(TECHTYPE_R4FxFax, DevClassOf<FakeFax>());
  std::vector<CDev*> devs;
  for (;;) {
    DEVOPENPARAMS p{20, RESTYPE_Fax, 0, 3, nullptr};
    CDev* dev = nullptr;
    bool noneFree = false;
    if (!CDevMgr::Open(p, &dev, &noneFree)) return 3;
    if (noneFree) break;
    devs.push_back(dev);
  }
  std::printf("opened %zu\n", devs.size());
  std::fflush(stdout);
  if (std::strcmp(argv[1], "hold") == 0)
    for (;;) PumpUntil([] { return false; });
  auto allOpen = [&] {
    for (CDev* dev : devs)
      if (!dev->IsOpen()) return false;
    return true;
  };
  if (!PumpUntil(allOpen)) return 4;
  for (CDev* dev : devs)
    if (!CDevMgr::Close(*dev)) return 5;
  return PumpUntil([] { return mgrtest::Counters().live == 0; }) ? 0 : 6;
}
