// The reboot request: the command line, the privilege, a confirmation and
// the call to the system, which goes through a seam so that it can be
// watched without rebooting anything.
#pragma once
#include <istream>
#include <string>
#include <vector>

namespace reboot {

class SystemPower {
 public:
  virtual ~SystemPower() = default;
  // The caller may reboot the machine (the CAP_SYS_BOOT capability).
  virtual bool may_reboot() = 0;
  // Runs the command that asks for the reboot: 0, or the error number.
  virtual int request(const std::vector<std::string>& argv) = 0;
};

// The command that reboots: the init system asked to reboot; with force,
// without stopping the services one by one first.
std::vector<std::string> reboot_command(bool force);

// The whole program after its banner: the exit status.
int run(const std::vector<std::string>& args, std::istream& confirm, SystemPower& power);

// The machine's own power control.
SystemPower& system_power();

}  // namespace reboot
