// The control command of the telephones on the MSI stations:
//   station <station> offhook|onhook|flash|state
// "state" answers "ok offhook=0|1 ringing=0|1 battery=0|1", then one line
// "ring <text>" per ring the board started (caller ID included).
#include <string>

#include "control/command.h"
#include "sim/msi_scenario.h"

namespace simboard {
namespace {

std::string StateText(const std::string& station) {
  StationState s;
  if (!GetStationState(station, &s)) return "error: no station " + station;
  std::string out = "ok offhook=" + std::to_string(s.offHook) + " ringing=" + std::to_string(s.ringing) +
                    " battery=" + std::to_string(s.battery);
  for (const std::string& ring : s.rings) out += "\nring " + ring;
  return out;
}

}  // namespace

bool IsStationAction(const std::string& action) {
  return action == "offhook" || action == "onhook" || action == "flash" || action == "state";
}

std::string RunStationCommand(const Command& c) {
  const std::string& station = c.words[0];
  const std::string& action = c.words[1];
  if (action == "state") return StateText(station);
  const std::string why = action == "offhook"  ? StationOffHook(station)
                          : action == "onhook" ? StationOnHook(station)
                                               : StationFlash(station);
  return why.empty() ? "ok" : "error: " + why;
}

}  // namespace simboard
