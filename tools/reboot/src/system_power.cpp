// The machine's power control: the capability from the process status, the
// request through the init system's command.
#include <fstream>
#include <string>

#include "platform/error.h"
#include "platform/process.h"
#include "platform/sync.h"
#include "reboot_request.h"

namespace reboot {
namespace {

constexpr int kCapSysBoot = 22;

class LinuxPower : public SystemPower {
 public:
  bool may_reboot() override {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("CapEff:", 0) != 0) continue;
      unsigned long long caps = std::stoull(line.substr(7), nullptr, 16);
      return (caps >> kCapSysBoot) & 1;
    }
    return false;
  }

  int request(const std::vector<std::string>& argv) override {
    HANDLE h = plat::Spawn(argv);
    if (!h) return static_cast<int>(GetLastError());
    WaitForSingleObject(h, INFINITE);
    DWORD code = 0;
    plat::GetExitCode(h, &code);
    CloseHandle(h);
    return static_cast<int>(code);
  }
};

}  // namespace

SystemPower& system_power() {
  static LinuxPower power;
  return power;
}

}  // namespace reboot
