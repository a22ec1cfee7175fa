// reboot: -Y or -N; asks the system to reboot when the caller may, after a
// confirmation.
#include <cstdio>
#include <iostream>

#include "reboot_request.h"

int main(int argc, char** argv) {
  std::fprintf(stderr, "REBOOTW\n\n");
  return reboot::run(std::vector<std::string>(argv + 1, argv + argc), std::cin, reboot::system_power());
}
