/*
 * Turns the program's arguments into one action by comparing normalised switch names with a fixed
 * table.
 */
#include "command_line.h"

#include "platform/text.h"

namespace {

struct Switch {
  const char* name;
  SvcAction action;
};

constexpr Switch kSwitches[] = {{"panel", SvcAction::Panel}, {"install", SvcAction::Install},
                                {"remove", SvcAction::Remove}, {"start", SvcAction::Start},
                                {"stop", SvcAction::Stop},     {"status", SvcAction::Status},
                                {"level", SvcAction::Level},   {"runservice", SvcAction::RunService}};

// The switch's name without its "-", "/" or "--", in lower case; empty
// for an argument that is no switch.
std::string SwitchName(const std::string& arg) {
  // rfind from position 0 is a prefix test: "--stop" loses two characters, "/stop" one. A bare "-"
  // gives an empty name, which matches no entry.
  std::size_t start = arg.rfind("--", 0) == 0 ? 2 : (!arg.empty() && (arg[0] == '-' || arg[0] == '/')) ? 1 : 0;
  return start ? plat::Lower(arg.substr(start)) : std::string();
}

}  // namespace

SvcAction ParseSvcCommandLine(const std::vector<std::string>& args) {
  // The table is the outer loop, so "-stop -install" gives Install.
  for (const Switch& s : kSwitches)
    for (const std::string& arg : args)
      if (SwitchName(arg) == s.name) return s.action;
  return SvcAction::Panel;
}
