/*
 * Splits the arguments into switches and files. An argument that starts with "-" is tested for an
 * r after its dashes and then dropped; the others go to files in their given order.
 */
#include "wbshell/command_line.h"

#include "platform/text.h"

namespace wb {
namespace {

constexpr const char* kWorkbenchFiles[] = {"project ", ".gkp", ".ks", ".fun", ".inc", ".dec", ".flf", ".err", ".kl"};

// Paths begin with "/" here, so only "-" starts a switch.
bool IsSwitch(const std::string& arg) { return arg.size() > 1 && arg[0] == '-'; }

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine out;
  for (const std::string& arg : args) {
    if (IsSwitch(arg)) {
      std::size_t start = arg.find_first_not_of('-');
      // Only the first character after the dashes counts, so "-r" and "--register" both set the
      // flag.
      if (start != std::string::npos && arg[start] == 'r') out.registerOnly = true;
      continue;
    }
    out.files.push_back(arg);
    std::string lower = plat::Lower(arg);
    for (const char* part : kWorkbenchFiles)
      if (lower.find(part) != std::string::npos) out.fileGiven = true;
  }
  return out;
}

}  // namespace wb
