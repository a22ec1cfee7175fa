// The scenario's side of the ISDN line devices.
#include "sim/isdn_scenario.h"

#include "isdn/cc_support.h"

namespace simboard {
namespace {

// The Access is taken first and lives until f has returned, so finding the device and changing it
// happen under one hold of the board lock. A GcLine without an IsdnLine gets the same error text
// as a name nobody opened.
template <class F>
std::string OnDevice(const std::string& device, F f) {
  Access a;
  GcLine* g = GcLineByName(device);
  IsdnLine* l = g ? IsdnLineOf(g->Handle()) : nullptr;
  return l ? f(*l) : device + " is not open as an ISDN line device";
}

}  // namespace

std::string IsdnRefuseHold(const std::string& device, bool refuse) {
  return OnDevice(device, [&](IsdnLine& l) { return l.refuseHold = refuse, std::string(); });
}

std::string IsdnCharge(const std::string& device, const std::string& charge) {
  return OnDevice(device, [&](IsdnLine& l) -> std::string {
    if (!l.line->Crn()) return device + " has no call";
    if (charge.size() > 32) return "a charge of at most 32 characters";
    // The CRN is stored beside the text, so the charge belongs to this call and not to the next
    // one on the slot.
    l.chargedCrn = l.line->Crn();
    l.charge = charge;
    return {};
  });
}

}  // namespace simboard
