/*
 * Turns the program's arguments into at most one reboot command. run goes through the checks in a
 * fixed order, first the switch, then the privilege, then the user's answer, and returns 1 at the
 * first that fails, so the system is asked only after all three passed. Both contacts with the
 * system go through the SystemPower it is given.
 */
#include "reboot_request.h"

#include <cstdio>

namespace reboot {
namespace {

constexpr const char* kUsage =
    "Use:\n\nREBOOT -<force>\n\n\nSet <force> to Y or N to indicate whether processes should be\nforcibly closed. If "
    "set to N, applications will be notified of the\nshutdown, if set to Y then they will be terminated immediately "
    "without\ngetting a chance to save data. If you specify -N then an application\nmay display a dialog such as "
    "\"Ok to lose changes?\" which will hang the\nreboot until a user manually clicks the button.\n\nOn NT, the user "
    "must have SE_SHUTDOWN_NAME priviledge.\n\nREBOOT sets ERRORLEVEL to 0 if it succeeds, otherwise 1.\nNote that "
    "REBOOT will return without waiting for the shutdown to complete.\n";

// The text after the program name, leading blanks skipped.
std::string command_text(const std::vector<std::string>& args) {
  // No blank is added while the text is still empty, so {"", "-n"} gives "-n", whereas {"-Y",
  // "-N"} gives "-Y -N", which run rejects as a whole.
  std::string s;
  for (const std::string& a : args) s += (s.empty() ? "" : " ") + a;
  std::size_t b = s.find_first_not_of(" \t");
  return b == std::string::npos ? std::string() : s.substr(b);
}

}  // namespace

std::vector<std::string> reboot_command(bool force) {
  if (force) return {"systemctl", "reboot", "--force"};
  return {"systemctl", "reboot"};
}

int run(const std::vector<std::string>& args, std::istream& confirm, SystemPower& power) {
  std::string text = command_text(args);
  if (text != "-Y" && text != "-y" && text != "-N" && text != "-n") {
    std::fputs(kUsage, stderr);
    return 1;
  }
  bool force = text == "-Y" || text == "-y";
  if (!power.may_reboot()) {
    std::printf("SetPrivilege failed, GetLastError=%ld\n", 1L);
    std::printf("Most likely reason: Current user does not have\nrights to start system shutdown.\n");
    return 1;
  }
  std::printf("Reboot this machine now%s? (y/n) ", force ? ", closing every program without saving" : "");
  // The prompt has no line end, so it could stay in the buffer while the program already waits for
  // the answer.
  std::fflush(stdout);
  std::string answer;
  // At the end of input the answer stays empty, which counts as a refusal.
  std::getline(confirm, answer);
  if (answer != "y" && answer != "Y" && answer != "yes" && answer != "YES") {
    std::printf("\nReboot cancelled\n");
    return 1;
  }
  if (int err = power.request(reboot_command(force))) {
    std::printf("InitiateSystemShutdown failed, GetLastError=%ld\n", static_cast<long>(err));
    return 1;
  }
  return 0;
}

}  // namespace reboot
