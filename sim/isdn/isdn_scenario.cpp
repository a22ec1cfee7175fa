// The scenario's side of the ISDN line devices.
#include "sim/isdn_scenario.h"

#include "isdn/cc_support.h"

namespace simboard {

std::string IsdnRefuseHold(const std::string& device, bool refuse) {
  Access a;
  GcLine* g = GcLineByName(device);
  IsdnLine* l = g ? IsdnLineOf(g->Handle()) : nullptr;
  if (!l) return device + " is not open as an ISDN line device";
  l->refuseHold = refuse;
  return {};
}

}  // namespace simboard
