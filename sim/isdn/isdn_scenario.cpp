// The scenario's side of the ISDN line devices.
#include "sim/isdn_scenario.h"

#include "isdn/cc_support.h"

namespace simboard {
namespace {

template <class F>
std::string OnDevice(const std::string& device, F f) {
  Access a;
  GcLine* g = GcLineByName(device);
  IsdnLine* l = g ? IsdnLineOf(g->Handle()) : nullptr;
  return l ? f(*l) : device + " is not open as an ISDN line device";
}

}  // namespace

std::string IsdnSent(const std::string& device) {
  std::string sent;
  OnDevice(device, [&](IsdnLine& l) { return sent = l.sent, std::string(); });
  return sent;
}

std::string IsdnRefuseHold(const std::string& device, bool refuse) {
  return OnDevice(device, [&](IsdnLine& l) { return l.refuseHold = refuse, std::string(); });
}

std::string IsdnRemoteHold(const std::string& device, bool hold) {
  return OnDevice(device, [&](IsdnLine& l) -> std::string {
    using Hold = IsdnLine::Hold;
    if (!l.line->Present()) return device + " has no call";
    if (l.hold != (hold ? Hold::None : Hold::Held)) return device + (hold ? " is on hold already" : " is not on hold");
    IsdnPost(l, hold ? CCEV_HOLDCALL : CCEV_RETRIEVECALL);
    return {};
  });
}

std::string IsdnOfferIes(const std::string& device, const std::string& ies) {
  if (ies.size() > CC_MAX_IE_BYTES) return "more than " + std::to_string(CC_MAX_IE_BYTES) + " bytes";
  return OnDevice(device, [&](IsdnLine& l) { return l.offerIes = ies, std::string(); });
}

}  // namespace simboard
